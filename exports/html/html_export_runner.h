// One call from prepared pages to a stand-alone HTML result, for the command line.
//
// ExportHtmlFiles writes file_name (report.html) with its pictures in report.files/; with
// multipage one file per page in report.files/ and a frame set with a navigator in file_name.
// Never raises: failures are in the result.
#pragma once

#include <string>
#include <vector>

namespace rs::engine {

class TfrxPreparedPages;
class TfrxReport;

struct HtmlExportResult {
  bool ok = false;
  std::vector<std::string> files;  // written, in order
  std::string error;
};

// `report` (may be nullptr) gives the title: its Name option, else its file name.
HtmlExportResult ExportHtmlFiles(const TfrxPreparedPages& pages, TfrxReport* report, const std::string& file_name,
                                 bool multipage);

}  // namespace rs::engine
