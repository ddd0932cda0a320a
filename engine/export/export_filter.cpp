#include "engine/export/export_filter.h"

#include "engine/export/page_range.h"
#include "engine/model/band.h"
#include "engine/prepared/prepared_pages.h"

namespace rs::engine {
namespace {

// Clears the running output on every way out of Export.
struct OutputScope {
  ExportOutput*& slot;
  OutputScope(ExportOutput*& s, ExportOutput& output) : slot(s) { slot = &output; }
  ~OutputScope() { slot = nullptr; }
};

}  // namespace

bool TfrxCustomExportFilter::Export(const TfrxPreparedPages& pages, ExportOutput& output) {
  const std::vector<size_t> selected = ParsePageRange(PageNumbers, pages.Count());
  exported_pages_.clear();
  OutputScope scope(output_, output);
  if (!Start()) return false;
  for (size_t n = 0; n < selected.size(); ++n) {
    std::unique_ptr<TfrxReportPage> page = pages.GetPage(selected[n]);
    exported_pages_.push_back(selected[n]);
    ExportPage(*page, selected[n], n == 0, n + 1 == selected.size());
  }
  Finish();
  output.Commit();
  return true;
}

void TfrxCustomExportFilter::ExportPage(TfrxReportPage& page, size_t index, bool first, bool last) {
  StartPage(page, index);
  for (const auto& child : page.Children()) {
    auto* band = dynamic_cast<TfrxBand*>(child.get());
    if (band && SuppressPageHeadersFooters) {
      if (band->Kind() == BandKind::PageHeader && !first) continue;
      if (band->Kind() == BandKind::PageFooter && !last) continue;
    }
    ExportObject(*child);
    for (const auto& view : child->Children()) ExportObject(*view);
  }
  FinishPage(page, index);
}

}  // namespace rs::engine
