/*
 * Keeps the pages being built and the band added last, so that the header's Band and View
 * templates know where to attach; Finish hands the pages to a TfrxPreparedPages in the order they
 * were begun and empties the builder.
 */
#include "engine/export/prepared_pages_builder.h"

#include "engine/report_error.h"

namespace rs::engine {

TfrxReportPage& PreparedPagesBuilder::Page(double paper_width_mm, double paper_height_mm) {
  auto page = std::make_unique<TfrxReportPage>();
  page->Name = "Page" + std::to_string(pages_.size() + 1);
  page->PaperWidth = paper_width_mm;
  page->PaperHeight = paper_height_mm;
  page->UpdateSize();
  pages_.push_back(std::move(page));
  // A new page forgets the band, so a View before this page's first Band raises instead of landing
  // on the previous page.
  band_ = nullptr;
  return *pages_.back();
}

TfrxPreparedPages PreparedPagesBuilder::Finish() {
  TfrxPreparedPages pages;
  for (const auto& page : pages_) pages.AddPage(*page);
  pages_.clear();
  band_ = nullptr;
  return pages;
}

TfrxReportPage& PreparedPagesBuilder::CurrentPage() {
  if (pages_.empty()) throw ReportError("PreparedPagesBuilder: a band needs a Page() first");
  return *pages_.back();
}

TfrxComponent& PreparedPagesBuilder::CurrentBand() {
  if (!band_) throw ReportError("PreparedPagesBuilder: a view needs a Band() first");
  return *band_;
}

}  // namespace rs::engine
