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

void TfrxCustomExportFilter::StartPage(const TfrxReportPage&, int) {}
void TfrxCustomExportFilter::ExportObject(const TfrxView&) {}
void TfrxCustomExportFilter::FinishPage(const TfrxReportPage&, int) {}
void TfrxCustomExportFilter::Finish() {}

std::ostream* TfrxCustomExportFilter::OpenStream(const std::string& name) {
  std::ostream* stream = transport_->GetStream(name);
  Files.push_back(name);
  return stream;
}

void TfrxCustomExportFilter::FreeStream(std::ostream* stream) { transport_->FreeStream(stream); }

void TfrxCustomExportFilter::HandleError(const std::string& message) {
  Errors.push_back(message);
  if (Report && !Report->EngineOptions.SilentMode) throw ReportError(message);
}

namespace {

// The band a view is printed on; nullptr outside bands.
const TfrxBand* BandOf(const TfrxComponent& view) {
  for (const TfrxComponent* c = view.Parent(); c; c = c->Parent())
    if (auto* band = dynamic_cast<const TfrxBand*>(c)) return band;
  return nullptr;
}

bool Suppressed(const TfrxComponent& view, bool first, bool last) {
  const TfrxBand* band = BandOf(view);
  if (!band) return false;
  return (band->Kind() == BandKind::PageHeader && !first) || (band->Kind() == BandKind::PageFooter && !last);
}

}  // namespace

bool ExportPages(const TfrxPreparedPages& pages, TfrxCustomExportFilter& filter) {
  struct PagesScope {
    TfrxCustomExportFilter& f;
    ~PagesScope() { f.SetPages(nullptr); }
  } scope{filter};
  filter.SetPages(&pages);
  if (!filter.Start()) return false;
  const std::vector<size_t> range = ParsePageRange(filter.PageNumbers, pages.Count());
  for (size_t k = 0; k < range.size(); ++k) {
    const size_t index = range[k];
    const std::unique_ptr<TfrxReportPage> page = pages.GetPage(index);
    filter.StartPage(*page, static_cast<int>(index));
    const bool first = k == 0, last = k + 1 == range.size();
    ForEachDescendant(*page, [&](const TfrxComponent& c) {
      auto* view = dynamic_cast<const TfrxView*>(&c);
      if (!view || !view->ExportVisible()) return;
      if (filter.SuppressPageHeadersFooters && Suppressed(*view, first, last)) return;
      filter.ExportObject(*view);
    });
    filter.FinishPage(*page, static_cast<int>(index));
  }
  filter.Finish();
  return true;
}

std::string ChangeFileExt(const std::string& file_name, const std::string& extension) {
  const size_t slash = file_name.find_last_of('/');
  const size_t dot = file_name.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return file_name + extension;
  return file_name.substr(0, dot) + extension;
}

}  // namespace rs::engine
