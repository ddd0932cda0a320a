// The page layouts of an OpenDocument package: the distinct paper sizes, orientations and margins
// among the report's pages. Each becomes a page layout "pm<i>" with a master page "PageDef<i>"
// in styles.xml, which the tables of content.xml name. Layouts are numbered in the order of their
// keys (margins, orientation, size as text), as earlier versions of these files were.
#pragma once

#include <string>
#include <vector>

#include "engine/model/report_page.h"

namespace rs::engine {

struct OdfPageLayout {
  TfrxPrinterOrientation orientation = TfrxPrinterOrientation::poPortrait;
  double width = 0, height = 0;                            // report units
  double left_mm = 0, top_mm = 0, right_mm = 0, bottom_mm = 0;
};

class OdfPageLayouts {
 public:
  // Records the layout of the next page stacked into the grid.
  void Add(const OdfPageLayout& page);
  // The distinct layouts, in key order.
  const std::vector<OdfPageLayout>& Layouts() const { return layouts_; }
  // Index of the layout of stacked page `page` (0 for a page not recorded).
  int LayoutOf(int page) const;

 private:
  std::vector<std::string> keys_;         // sorted, one per layout
  std::vector<OdfPageLayout> layouts_;    // in the order of keys_
  std::vector<std::string> page_keys_;    // per stacked page
};

}  // namespace rs::engine
