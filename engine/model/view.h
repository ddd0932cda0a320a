// TfrxView: base of every object placed on a band (text, lines, shapes, pictures, ...).
#pragma once

#include <string>

#include "engine/model/appearance.h"
#include "engine/model/component.h"

namespace rs::engine {

enum VisibilityBit { vsPreview = 1, vsExport = 2, vsPrint = 4 };

// How a view below a memo that stretches follows it down: always, only when the memo stands
// above it (their columns overlap), or never.
enum class TfrxShiftMode { smAlways, smWhenOverlapped, smDontShift };

class TfrxView : public TfrxComponent {
 public:
  void DescribeProperties(PropertyVisitor& v) override;

  bool Visible = true;       // false: not printed at all
  bool Printable = true;     // false: shown but not printed on paper
  int Visibility = vsPreview | vsExport | vsPrint;
  uint32_t Color = kColorNone;  // fill colour (the brush fill's background)
  TfrxFill Fill;
  TfrxFrame Frame;
  std::string URL;
  TfrxHyperlink Hyperlink;
  int Cursor = 0;
  std::string Hint;
  bool ShowHint = false;
  bool AllowVectorExport = true;
  // Field binding: the view shows this dataset field when DataField is set.
  std::string DataSet;
  std::string DataField;
  TfrxShiftMode ShiftMode = TfrxShiftMode::smAlways;
  // Filled while preparing: the view's outline text and anchor name, if any.
  std::string Anchor;

  bool ExportVisible() const { return Visible && (Visibility & vsExport); }
};

}  // namespace rs::engine
