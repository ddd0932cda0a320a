// One call from prepared pages to an Excel 97-2003 workbook, for the command line and the
// server. Never raises: failures are in the result.
#pragma once

#include <string>
#include <vector>

namespace rs::engine {
class TfrxPreparedPages;
}

namespace rs::xls {

struct XlsSettings {
  std::string page_range;     // "1,3,5-7"; empty for all pages
  bool use_file_cache = false;
  int parallel_pages = 0;     // worker threads converting pages; 0 converts on the calling thread
  bool single_sheet = false;
  int chunk_size = 0;
};

struct XlsExportResult {
  bool ok = false;
  std::vector<std::string> files;  // written
  std::string error;               // what failed, when not ok
};

// Writes `file_name` (its extension is kept as given).
XlsExportResult ExportXls(const engine::TfrxPreparedPages& pages, const XlsSettings& settings, const std::string& file_name);

}  // namespace rs::xls
