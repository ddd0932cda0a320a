// Pages of a report: TfrxReportPage holds bands and prints; TfrxDialogPage (dialog_page.h) asks.
#pragma once

#include "engine/model/component.h"

namespace rs::engine {

class TfrxPage : public TfrxComponent {
 public:
  bool IsPage() const override { return true; }
  void DescribeProperties(PropertyVisitor& v) override;
  bool Visible = true;
};

enum class TfrxPrinterOrientation { poPortrait, poLandscape };

constexpr double kUnitsPerMm = 96.0 / 25.4;

// Paper size and margins are in millimetres; Width and Height (report units) follow the paper
// size. Prepared pages are TfrxReportPage objects too, holding the printed bands.
class TfrxReportPage final : public TfrxPage {
 public:
  RS_COMPONENT_CLASS(TfrxReportPage)
  TfrxReportPage() { UpdateSize(); }
  void DescribeProperties(PropertyVisitor& v) override;

  double PaperWidth = 210, PaperHeight = 297;
  double LeftMargin = 10, TopMargin = 10, RightMargin = 10, BottomMargin = 10;
  TfrxPrinterOrientation Orientation = TfrxPrinterOrientation::poPortrait;
  bool MirrorMargins = false;
  int Columns = 0;           // 0 or 1: one column
  double ColumnWidth = 0;    // mm
  bool TitleBeforeHeader = true;
  bool PrintOnPreviousPage = false;

  // Sets Width/Height from the paper size.
  void UpdateSize();
  // Printable area in report units, relative to the paper's top-left corner.
  double PrintableLeft() const { return LeftMargin * kUnitsPerMm; }
  double PrintableTop() const { return TopMargin * kUnitsPerMm; }
  double PrintableWidth() const { return (PaperWidth - LeftMargin - RightMargin) * kUnitsPerMm; }
  double PrintableBottom() const { return (PaperHeight - BottomMargin) * kUnitsPerMm; }
};

}  // namespace rs::engine
