// TfrxIEMStyle: the look of one grid cell (font, alignment, borders, fill, format). The matrix
// keeps each distinct style once; SameStyle is the equality it deduplicates by.
#pragma once

#include "engine/model/appearance.h"
#include "engine/model/memo_view.h"

namespace rs::engine {

struct TfrxIEMStyle {
  TfrxFont Font;
  double LineSpacing = 0;
  TfrxVAlign VAlign = TfrxVAlign::vaTop;
  TfrxHAlign HAlign = TfrxHAlign::haLeft;
  int FrameTyp = 0;  // FrameTypBit set: ftLeft 1, ftRight 2, ftTop 4, ftBottom 8
  TfrxFrameLine LeftLine, TopLine, RightLine, BottomLine;
  uint32_t Color = kColorNone;  // fill colour
  int Rotation = 0;             // degrees
  TfrxBrushStyle BrushStyle = TfrxBrushStyle::bsSolid;
  double ParagraphGap = 0, GapX = 0, GapY = 0, CharSpacing = 0;
  bool WordBreak = false;
  int Charset = 0;
  TfrxDisplayFormat DisplayFormat;
  bool WordWrap = false;

  // Copies every field; the style is a value, so this is plain assignment.
  void Assign(const TfrxIEMStyle& other) { *this = other; }
  void SetDisplayFormat(const TfrxDisplayFormat& value) { DisplayFormat = value; }
};

// True when the two styles look the same in every field a filter writes: font size, colour, name
// and style; alignment; frame sides and the width, colour and style of each line; fill colour;
// format kind, decimal separator and format string; spacing and gaps; charset; word break,
// rotation, word wrap and brush style. The thousand separator and the font charset field are
// not compared.
bool SameStyle(const TfrxIEMStyle& a, const TfrxIEMStyle& b);

}  // namespace rs::engine
