#include "engine/export/export_filter.h"

#include "engine/export/page_range.h"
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

bool ExportPages(const TfrxPreparedPages& pages, TfrxCustomExportFilter& filter) {
  struct PagesScope {
    TfrxCustomExportFilter& f;
    ~PagesScope() { f.SetPages(nullptr); }
  } scope{filter};
  filter.SetPages(&pages);
  if (!filter.Start()) return false;
  for (size_t index : ParsePageRange(filter.PageNumbers, pages.Count())) {
    const std::unique_ptr<TfrxReportPage> page = pages.GetPage(index);
    filter.StartPage(*page, static_cast<int>(index));
    ForEachDescendant(*page, [&](const TfrxComponent& c) {
      if (auto* view = dynamic_cast<const TfrxView*>(&c); view && view->ExportVisible()) filter.ExportObject(*view);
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
