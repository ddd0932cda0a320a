/*
 * Implements SameStyle as one chain of field comparisons. Small helpers group the font, the
 * display format, the four border lines and the spacing values. A false result from any group ends
 * the check early.
 */
#include "exports/matrix/iem_style.h"

namespace rs::engine {
namespace {

// Only size, colour, name and style are compared, so two fonts that differ in any other field
// still count as the same.
bool SameFont(const TfrxFont& a, const TfrxFont& b) {
  return a.Size == b.Size && a.Color == b.Color && a.Name == b.Name && a.Style == b.Style;
}

// Only these three fields of the format are compared.
bool SameFormat(const TfrxDisplayFormat& a, const TfrxDisplayFormat& b) {
  return a.Kind == b.Kind && a.DecimalSeparator == b.DecimalSeparator && a.FormatStr == b.FormatStr;
}

// Each side relies on TfrxFrameLine's own equality.
bool SameLines(const TfrxIEMStyle& a, const TfrxIEMStyle& b) {
  return a.LeftLine == b.LeftLine && a.TopLine == b.TopLine && a.RightLine == b.RightLine &&
         a.BottomLine == b.BottomLine;
}

bool SameSpacing(const TfrxIEMStyle& a, const TfrxIEMStyle& b) {
  return a.LineSpacing == b.LineSpacing && a.GapX == b.GapX && a.GapY == b.GapY &&
         a.ParagraphGap == b.ParagraphGap && a.CharSpacing == b.CharSpacing;
}

}  // namespace

bool SameStyle(const TfrxIEMStyle& a, const TfrxIEMStyle& b) {
  return SameFont(a.Font, b.Font) && a.HAlign == b.HAlign && a.VAlign == b.VAlign &&
         a.FrameTyp == b.FrameTyp && SameLines(a, b) && a.Color == b.Color &&
         SameFormat(a.DisplayFormat, b.DisplayFormat) && SameSpacing(a, b) && a.Charset == b.Charset &&
         a.WordBreak == b.WordBreak && a.Rotation == b.Rotation && a.WordWrap == b.WordWrap &&
         a.BrushStyle == b.BrushStyle;
}

}  // namespace rs::engine
