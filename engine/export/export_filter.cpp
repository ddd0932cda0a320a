/*
 * Implements the export filter base and ExportPages, which walks the prepared pages of the
 * filter's page range and hands each page and its views to the filter's virtual hooks. The
 * constructor gives the filter its own file transport, used until SetIOTransport replaces it.
 * OpenStream records every name it opens in Files. Errors are always collected, and are raised as
 * well when a report that is not silent is set.
 */
#include "engine/export/export_filter.h"

#include "engine/export/page_range.h"
#include "engine/model/band.h"
#include "engine/model/report.h"
#include "engine/prepared/prepared_pages.h"
#include "engine/report_error.h"

namespace rs::engine {

TfrxCustomExportFilter::TfrxCustomExportFilter()
    : own_transport_(std::make_unique<TfrxFileTransport>()), transport_(own_transport_.get()) {}

TfrxCustomExportFilter::~TfrxCustomExportFilter() = default;

// The default hooks do nothing, so a filter overrides only the ones it needs; Start alone must be
// written.
void TfrxCustomExportFilter::StartPage(const TfrxReportPage&, int) {}
void TfrxCustomExportFilter::ExportObject(const TfrxView&) {}
void TfrxCustomExportFilter::FinishPage(const TfrxReportPage&, int) {}
void TfrxCustomExportFilter::Finish() {}

std::ostream* TfrxCustomExportFilter::OpenStream(const std::string& name) {
  // The name is recorded only after GetStream returns, so a name whose open throws is not listed
  // in Files.
  std::ostream* stream = transport_->GetStream(name);
  Files.push_back(name);
  return stream;
}

void TfrxCustomExportFilter::FreeStream(std::ostream* stream) { transport_->FreeStream(stream); }

void TfrxCustomExportFilter::HandleError(const std::string& message) {
  Errors.push_back(message);
  // With no Report the error is only collected.
  if (Report && !Report->EngineOptions.SilentMode) throw ReportError(message);
}

namespace {

// Hands the filter every view below `parent` that exports, in document order, leaving out the
// whole subtree of a page header or footer band that is suppressed.
void ExportViews(const TfrxComponent& parent, TfrxCustomExportFilter& filter, bool headers, bool footers) {
  for (const auto& child : parent.Children()) {
    if ((!headers && dynamic_cast<const TfrxPageHeader*>(child.get())) ||
        (!footers && dynamic_cast<const TfrxPageFooter*>(child.get())))
      continue;
    if (auto* view = dynamic_cast<const TfrxView*>(child.get()); view && view->ExportVisible())
      filter.ExportObject(*view);
    // Children are visited even when their parent view is not exported.
    ExportViews(*child, filter, headers, footers);
  }
}

}  // namespace

bool ExportPages(const TfrxPreparedPages& pages, TfrxCustomExportFilter& filter) {
  // Clears the pages pointer on every way out: a refused Start, an exception or the normal end.
  struct PagesScope {
    TfrxCustomExportFilter& f;
    ~PagesScope() { f.SetPages(nullptr); }
  } scope{filter};
  filter.SetPages(&pages);
  if (!filter.Start()) return false;
  const std::vector<size_t> range = ParsePageRange(filter.PageNumbers, pages.Count());
  for (size_t i = 0; i < range.size(); ++i) {
    const std::unique_ptr<TfrxReportPage> page = pages.GetPage(range[i]);
    filter.StartPage(*page, static_cast<int>(range[i]));
    const bool all = !filter.SuppressPageHeadersFooters;
    // i is the position in the range, not the page number: with "2-4" and suppression, headers
    // come only with index 1 and footers only with index 3.
    ExportViews(*page, filter, all || i == 0, all || i + 1 == range.size());
    filter.FinishPage(*page, static_cast<int>(range[i]));
  }
  filter.Finish();
  return true;
}

}  // namespace rs::engine
