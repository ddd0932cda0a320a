/*
 * Maps the CSV format settings onto a TfrxCSVExport and runs it over a job. The output file is
 * reported as the document only when the run succeeds.
 */
#include "exports/csv/csv_format.h"

#include "exports/csv/csv_export.h"
#include "exports/formats/run_filter.h"
#include "exports/txt/text_encoding.h"

namespace rs::engine {

CsvSettings ReadCsvSettings(const FormatSettingsSource& settings) {
  CsvSettings s;
  s.separator = settings.Text("separator");
  // An empty setting means ";" here, not the locale's list separator that the filter would
  // otherwise fall back to.
  if (s.separator.empty()) s.separator.assign(1, ';');
  const TextEncoding encoding = ReadTextEncoding(settings);
  s.oem_codepage = encoding.oem_codepage;
  s.ansi_code_page = encoding.ansi_code_page;
  s.oem_code_page = encoding.oem_code_page;
  s.utf8 = encoding.utf8;
  return s;
}

ExportResult ExportCsv(const ExportJob& job, const CsvSettings& settings) {
  TfrxCSVExport filter;
  filter.NoSysSymbols = false;  // a line break in a value stays in its quoted field
  filter.Separator = settings.separator;
  filter.OEMCodepage = settings.oem_codepage;
  filter.UTF8 = settings.utf8;
  // The filter writes the mark only when the code page it settles on is UTF-8, so a run with an
  // OEM code page writes none.
  filter.ByteOrderMark = settings.utf8;
  filter.AnsiCodePage = settings.ansi_code_page;
  filter.OemCodePage = settings.oem_code_page;
  ExportResult result;
  // document names the file only when RunFilter reports success; otherwise it stays unset.
  if (RunFilter(filter, job, result)) result.document = job.file_name;
  return result;
}

}  // namespace rs::engine
