#include "server/reports/export_filters.h"

#include "engine/model/report.h"
#include "engine/prepared/prepared_pages.h"
#include "exports/image/image_export_runner.h"
#include "exports/pdf/pdf_export_runner.h"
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

// One PDF file with the fonts embedded, titled after the report.
void ExportPdfFile(TfrxExportJob& job) {
  engine::PdfSettings pdf;
  pdf.embedded_fonts = job.settings.embedded_fonts;
  pdf.background = job.settings.background;
  pdf.outline = job.settings.outline;
  pdf.html_tags = job.settings.html_tags;
  pdf.print_optimized = job.settings.print_optimized;
  pdf.page_range = job.settings.page_range;
  pdf.title = job.report.ReportOptions.Name;
  const engine::PdfExportResult result = engine::ExportPdf(job.report.PreparedPages(), pdf, job.file_name);
  if (!result.ok) throw std::runtime_error(result.error);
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
  filters.Register(sfJPG, ImageFilter(engine::ImageFormat::kJpeg));
  filters.Register(sfBMP, ImageFilter(engine::ImageFormat::kBmp));
  filters.Register(sfGIF, ImageFilter(engine::ImageFormat::kGif));
  filters.Register(sfTIFF, ImageFilter(engine::ImageFormat::kTiff));
  filters.Register(sfPDF, ExportPdfFile);
}

}  // namespace rs
