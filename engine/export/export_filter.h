// TfrxCustomExportFilter: the base of every export filter, and the calling protocol by which the
// prepared pages reach it.
//
// Export() walks the pages the range selects, in order:
//   Start()                         once; false stops the export before any page
//   for each page:
//     StartPage(page, index)        index: 0-based page number in the report
//     ExportObject(band)            each printed band, in print order, then
//     ExportObject(view)...         each view of that band
//     FinishPage(page, index)
//   Finish()                        once, after the last page (also when no page was selected)
// The page and every object are the filter's own copies (TfrxPreparedPages::GetPage): a filter
// may change them (move a view, replace a text) without touching the prepared report.
//
// With SuppressPageHeadersFooters (continuous output such as one long HTML page or a sheet),
// page headers are passed only on the first exported page and page footers only on the last.
// Filters are used by one thread at a time.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/export/export_output.h"
#include "engine/model/report_page.h"

namespace rs::engine {

class TfrxPreparedPages;

class TfrxCustomExportFilter {
 public:
  virtual ~TfrxCustomExportFilter() = default;

  std::string PageNumbers;                 // "1,3,5-7"; empty: every page
  bool SuppressPageHeadersFooters = false;

  // Runs the protocol above, writing to output, and commits the output when Finish returned.
  // False when Start declined; raises ReportError for a malformed PageNumbers or what the filter
  // or the output raise (the output is then not committed).
  bool Export(const TfrxPreparedPages& pages, ExportOutput& output);

  // The pages of the last Export that reached StartPage, 0-based.
  const std::vector<size_t>& ExportedPages() const { return exported_pages_; }

 protected:
  virtual bool Start() { return true; }
  virtual void StartPage(TfrxReportPage& page, size_t index) = 0;
  virtual void ExportObject(TfrxComponent& object) = 0;
  virtual void FinishPage(TfrxReportPage& page, size_t index) = 0;
  virtual void Finish() {}

  // The output of the running Export; only valid between Start and Finish.
  ExportOutput& Output() { return *output_; }

 private:
  void ExportPage(TfrxReportPage& page, size_t index, bool first, bool last);
  ExportOutput* output_ = nullptr;
  std::vector<size_t> exported_pages_;
};

}  // namespace rs::engine
