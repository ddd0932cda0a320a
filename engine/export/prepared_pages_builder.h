// Makes prepared pages in code, so that an export filter can be tested on exactly the objects a
// test needs, without a template, a database or the band engine:
//
//   PreparedPagesBuilder b;
//   b.Page();                                          // A4 portrait, 10 mm margins
//   b.Band<TfrxPageHeader>(37.8, 20);                  // top on the paper, height
//   b.View<TfrxMemoView>(0, 0, 200, 20).Text = "Title";  // left/top in the band, size
//   TfrxPreparedPages pages = b.Finish();
//
// Bands go on the last page begun, views into the last band added; the references stay valid
// until Finish. Positions are report units (96 per inch), the paper size millimetres.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/model/band.h"
#include "engine/model/report_page.h"
#include "engine/prepared/prepared_pages.h"

namespace rs::engine {

class PreparedPagesBuilder {
 public:
  TfrxReportPage& Page(double paper_width_mm = 210, double paper_height_mm = 297);

  template <class BandClass>
  BandClass& Band(double top, double height) {
    auto& band = *CurrentPage().template Add<BandClass>();
    band.Name = "Band" + std::to_string(++count_);
    band.Left = CurrentPage().PrintableLeft();
    band.Top = top;
    band.Width = CurrentPage().PrintableWidth();
    band.Height = height;
    band_ = &band;
    return band;
  }

  template <class ViewClass>
  ViewClass& View(double left, double top, double width, double height) {
    auto& view = *CurrentBand().template Add<ViewClass>();
    view.Name = "View" + std::to_string(++count_);
    view.Left = left;
    view.Top = top;
    view.Width = width;
    view.Height = height;
    return view;
  }

  // The pages made so far, in order; the builder is empty afterwards.
  TfrxPreparedPages Finish();

 private:
  TfrxReportPage& CurrentPage();
  TfrxComponent& CurrentBand();
  std::vector<std::unique_ptr<TfrxReportPage>> pages_;
  TfrxComponent* band_ = nullptr;
  int count_ = 0;
};

}  // namespace rs::engine
