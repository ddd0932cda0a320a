#include "server/reports/export_filters.h"

#include "engine/model/report.h"
#include "engine/prepared/prepared_pages.h"
#include "exports/csv/csv_export.h"
#include "exports/image/image_export_runner.h"
#include "exports/txt/simple_text_export.h"
#include "platform/file_system.h"
#include "server/reports/html_filters.h"

#include <stdexcept>

namespace rs {
namespace {

// The prepared report in the engine's own format: no filter, the pages are saved as they are.
void ExportPreparedReport(TfrxExportJob& job) {
  if (!job.prepared_bytes) {
    job.report.PreparedPages().SaveToFile(job.file_name);
  } else if (!WriteWholeFile(job.file_name, *job.prepared_bytes)) {
    throw std::runtime_error("cannot write " + job.file_name);
  }
}

// The picture formats: one file per page (".<page>" before the extension) or one tall picture.
TfrxExportFilter ImageFilter(engine::ImageFormat format) {
  return [format](TfrxExportJob& job) {
    engine::ImageSettings image;
    image.crop = job.settings.crop_images;
    image.monochrome = job.settings.monochrome;
    image.jpeg_quality = job.settings.jpeg_quality;
    image.resolution = job.settings.resolution;
    image.separate_files = job.settings.separate_files;
    image.page_range = job.settings.page_range;
    engine::ImageExportResult result =
        engine::ExportImages(job.report.PreparedPages(), format, image, job.file_name);
    if (!result.ok) throw std::runtime_error(result.error);
  };
}

// Runs a filter over the report's pages; what it could not do ends the export.
void RunFilter(TfrxExportJob& job, engine::TfrxCustomExportFilter& filter) {
  filter.FileName = job.file_name;
  filter.PageNumbers = job.settings.page_range;
  filter.UseFileCache = job.settings.use_file_cache;
  const bool started = engine::ExportPages(job.report.PreparedPages(), filter);
  if (!filter.Errors.empty()) throw std::runtime_error(filter.Errors.front());
  if (!started) throw std::runtime_error("cannot write " + job.file_name);
}

// Comma-separated values; in UTF-8 with a byte-order mark, which spreadsheet programs need to
// tell it from their local code page. A line break in a value stays in its quoted field, so the
// value reads back as it was.
void ExportCsv(TfrxExportJob& job) {
  const TfrxExportSettings& s = job.settings;
  engine::TfrxCSVExport filter;
  filter.NoSysSymbols = false;
  filter.Separator = s.separator;
  filter.OEMCodepage = s.oem_codepage;
  filter.UTF8 = s.utf8;
  filter.ByteOrderMark = s.utf8;
  filter.AnsiCodePage = s.ansi_code_page;
  filter.OemCodePage = s.oem_code_page;
  RunFilter(job, filter);
}

void ExportText(TfrxExportJob& job) {
  const TfrxExportSettings& s = job.settings;
  engine::TfrxSimpleTextExport filter;
  filter.PageBreaks = s.page_breaks;
  filter.Frames = s.frames;
  filter.EmptyLines = s.empty_lines;
  filter.OEMCodepage = s.oem_codepage;
  filter.UTF8 = s.utf8;
  filter.AnsiCodePage = s.ansi_code_page;
  filter.OemCodePage = s.oem_code_page;
  RunFilter(job, filter);
}

}  // namespace

const TfrxExportFilter* TfrxExportFilters::Find(TfrxServerFormat format) const {
  auto it = filters_.find(format);
  return it == filters_.end() ? nullptr : &it->second;
}

const TfrxExportFilters& TfrxExportFilters::Global() {
  static const TfrxExportFilters filters = [] {
    TfrxExportFilters f;
    RegisterBuiltInExportFilters(f);
    return f;
  }();
  return filters;
}

// One line per filter. The settings a filter needs are in job.settings (see output_format.h),
// the file to write in job.file_name; images write per-page files with ".<page>" before the
// extension when job.settings.separate_files is set.
void RegisterBuiltInExportFilters(TfrxExportFilters& filters) {
  filters.Register(sfHTM, ExportHtmlTable);
  filters.Register(sfHTMD, ExportHtmlLayered);
  filters.Register(sfFRP, ExportPreparedReport);
  filters.Register(sfCSV, ExportCsv);
  filters.Register(sfTXT, ExportText);
  filters.Register(sfJPG, ImageFilter(engine::ImageFormat::kJpeg));
  filters.Register(sfBMP, ImageFilter(engine::ImageFormat::kBmp));
  filters.Register(sfGIF, ImageFilter(engine::ImageFormat::kGif));
  filters.Register(sfTIFF, ImageFilter(engine::ImageFormat::kTiff));
}

}  // namespace rs
