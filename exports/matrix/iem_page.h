// TfrxIEMPage: one page stacked into an export grid. Value is where the objects of the next page
// start (the bottom of the lowest object so far), the rest describes the paper of this page.
#pragma once

#include <string>

#include "engine/model/report_page.h"

namespace rs::engine {

struct TfrxIEMPage {
  double Value = 0;
  TfrxPrinterOrientation Orientation = TfrxPrinterOrientation::poPortrait;
  double Width = 0, Height = 0;
  double LeftMargin = 0, TopMargin = 0, BottomMargin = 0, RightMargin = 0;
  bool MirrorMargin = false;
  bool PrintOnPreviousPage = false;
  std::string PageName;
};

}  // namespace rs::engine
