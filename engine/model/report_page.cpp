/*
 * Describes pages for the shared property walk: a report page adds paper size, margins and layout
 * to the page's visibility and keeps Width and Height in step with the paper.
 */
#include "engine/model/report_page.h"

namespace rs::engine {
namespace {
const char* const kOrientations[] = {"poPortrait", "poLandscape"};
}

void TfrxPage::DescribeProperties(PropertyVisitor& v) {
  TfrxComponent::DescribeProperties(v);
  v.Flag("Visible", Visible);
}

void TfrxReportPage::DescribeProperties(PropertyVisitor& v) {
  TfrxPage::DescribeProperties(v);
  v.Number("PaperWidth", PaperWidth);
  v.Number("PaperHeight", PaperHeight);
  v.Number("LeftMargin", LeftMargin);
  v.Number("TopMargin", TopMargin);
  v.Number("RightMargin", RightMargin);
  v.Number("BottomMargin", BottomMargin);
  VisitEnum(v, "Orientation", Orientation, kOrientations);
  v.Flag("MirrorMargins", MirrorMargins);
  v.Integer("Columns", Columns);
  v.Number("ColumnWidth", ColumnWidth);
  v.Flag("TitleBeforeHeader", TitleBeforeHeader);
  v.Flag("PrintOnPreviousPage", PrintOnPreviousPage);
  // Recomputed only when reading, after both paper sizes are in place: 210 mm gives 210 × 96 /
  // 25.4 ≈ 793.7 units.
  if (v.Reading()) UpdateSize();
}

void TfrxReportPage::UpdateSize() {
  Width = PaperWidth * kUnitsPerMm;
  Height = PaperHeight * kUnitsPerMm;
}

}  // namespace rs::engine
