// ExportJob: one export as a format's writer sees it: the prepared pages, the file to write and
// how the result is to be laid out. The host (the server's export step, `reportserver render`)
// fills it in; the writer returns an ExportResult (engine/export/export_result.h).
#pragma once

#include <string>

namespace rs::engine {

class TfrxPreparedPages;
class TfrxReport;
struct BrowserPages;

// How an HTML result is laid out; other formats ignore it.
struct ResultView {
  bool multipage = false;  // one file per page
  bool navigator = false;  // page navigation: the host's toolbar, or stand-alone a navigator frame
  bool print = false;      // one printable document that opens the print dialog when it loads
};

struct ExportJob {
  const TfrxPreparedPages* pages = nullptr;  // not owned; must outlive the export
  // The report the pages came from (its name and options give the title and the outline); may
  // be null. Read only: writers record their errors in the result.
  const TfrxReport* report = nullptr;
  std::string file_name;   // the file to write; formats that write several derive their names from it
  std::string page_range;  // "1,3,5-7"; empty for all pages
  bool use_file_cache = false;  // pictures kept in temporary files rather than in memory
  // The prepared pages in the engine's own format when the host has them at hand (from the
  // cache, or as saved for it), so the prepared-report format needs no second serialisation.
  const std::string* prepared_bytes = nullptr;
  ResultView view;
  // The host's pages around an HTML result (the server); null: stand-alone documents.
  const BrowserPages* browser = nullptr;
};

}  // namespace rs::engine
