// CSV (TfrxCSVExport) as a writer of the format table: server.exports.csv.separator and
// oemcodepage, the code pages of the host's locale settings, and one file of all pages at
// job.file_name.
#pragma once

#include <string>

#include "exports/formats/output_format.h"

namespace rs::engine {

// Text goes out in UTF-8 (with a byte-order mark, which spreadsheet programs need to recognise
// it) unless a code page is asked for: the OEM code page (oemcodepage), else the ANSI code page
// when the host configures one. The defaults are what `reportserver render` writes.
struct CsvSettings {
  std::string separator = ";";  // ";" also when the setting is empty
  bool oem_codepage = false;
  int ansi_code_page = 0;  // 0: the host's
  int oem_code_page = 0;
  bool utf8 = true;
};

CsvSettings ReadCsvSettings(const FormatSettingsSource& settings);

ExportResult ExportCsv(const ExportJob& job, const CsvSettings& settings);

}  // namespace rs::engine
