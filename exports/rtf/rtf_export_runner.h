// One call from prepared pages to an RTF file, for the command line and the server. Never raises:
// failures are in the result.
#pragma once

#include <string>
#include <vector>

namespace rs::engine {

class TfrxPreparedPages;
class TfrxReport;

struct RtfExportSettings {
  bool page_breaks = true;  // page boundaries become section breaks
  bool pictures = true;     // pictures are embedded
  bool wysiwyg = true;      // the grid follows the objects' edges closely
  bool use_file_cache = false;
  std::string page_range;   // "1,3,5-7"; empty for all pages
};

struct RtfExportResult {
  bool ok = false;
  std::vector<std::string> files;  // written, in order
  std::string error;
};

// `report` (may be nullptr) gives the document's title and temporary folder; its error list is
// left as it was.
RtfExportResult ExportRtfFile(const TfrxPreparedPages& pages, TfrxReport* report, const std::string& file_name,
                              const RtfExportSettings& settings = {});

}  // namespace rs::engine
