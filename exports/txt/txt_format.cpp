/*
 * Reads the plain text settings and runs the plain text filter with them. The document path is
 * recorded only when RunFilter reports success.
 */
#include "exports/txt/txt_format.h"

#include "exports/formats/run_filter.h"
#include "exports/txt/simple_text_export.h"
#include "exports/txt/text_encoding.h"

namespace rs::engine {

TxtSettings ReadTxtSettings(const FormatSettingsSource& settings) {
  TxtSettings s;
  s.page_breaks = settings.Flag("pagebreaks");
  s.frames = settings.Flag("frames");
  s.empty_lines = settings.Flag("emptylines");
  // ReadTextEncoding throws CodePageError for a code page the host lacks, so such a setting fails
  // here, before any filter runs.
  const TextEncoding encoding = ReadTextEncoding(settings);
  s.oem_codepage = encoding.oem_codepage;
  s.ansi_code_page = encoding.ansi_code_page;
  s.oem_code_page = encoding.oem_code_page;
  s.utf8 = encoding.utf8;
  return s;
}

ExportResult ExportTxt(const ExportJob& job, const TxtSettings& settings) {
  // DeleteEmptyColumns is not set here, so the filter's own default (true) applies.
  TfrxSimpleTextExport filter;
  filter.PageBreaks = settings.page_breaks;
  filter.Frames = settings.frames;
  filter.EmptyLines = settings.empty_lines;
  filter.OEMCodepage = settings.oem_codepage;
  filter.UTF8 = settings.utf8;
  filter.AnsiCodePage = settings.ansi_code_page;
  filter.OemCodePage = settings.oem_code_page;
  ExportResult result;
  // On failure result.document is left as default-constructed.
  if (RunFilter(filter, job, result)) result.document = job.file_name;
  return result;
}

}  // namespace rs::engine
