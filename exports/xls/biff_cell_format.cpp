/*
 * Builds BIFF8 cell formats (XFs) and fonts from the export grid's styles. Alignment, rotation,
 * indent, borders, fill pattern, number format and font all go into one XF record, and its
 * colours, font and custom number format are registered in the workbook along the way.
 * TfrxBiffStyles memoises the XF index of each style and variant, so MakeBiffXF runs at most once
 * per cache slot. A missing style or a negative index gets XF 15.
 */
#include "exports/xls/biff_cell_format.h"

#include <cmath>

#include "engine/expr/format_settings.h"
#include "exports/xls/biff_cell_values.h"
#include "exports/xls/biff_workbook.h"
#include "platform/fonts/utf8.h"

namespace rs::xls {
namespace {

using engine::TfrxBrushStyle;
using engine::TfrxFrameStyle;
using engine::TfrxHAlign;
using engine::TfrxVAlign;

constexpr int kDefaultCellXf = 15;

// The match is exact and case-sensitive; a listed font gets family 3 in its font record, any other
// font 0.
bool FixedPitch(const std::string& name) {
  static const char* const kNames[] = {"Courier New", "Courier", "Lucida Console", "Consolas", "Fixedsys",
                                       "Terminal", "DejaVu Sans Mono", "Liberation Mono"};
  for (const char* n : kNames)
    if (name == n) return true;
  return false;
}

std::uint8_t HCode(TfrxHAlign a) {
  switch (a) {
    case TfrxHAlign::haLeft: return kHLeft;
    case TfrxHAlign::haRight: return kHRight;
    case TfrxHAlign::haCenter: return kHCentre;
    case TfrxHAlign::haBlock: return kHJustify;
  }
  // Reached only for a value outside the listed enumerators.
  return kHLeft;
}

std::uint8_t VCode(TfrxVAlign a) {
  switch (a) {
    case TfrxVAlign::vaTop: return kVTop;
    case TfrxVAlign::vaBottom: return kVBottom;
    case TfrxVAlign::vaCenter: return kVCentre;
  }
  return kVTop;
}

// Rotated text swaps the roles of the two alignments.
void Align(const engine::TfrxIEMStyle& s, TBiffXfData& d) {
  // Only exactly 90 and 270 swap the alignments; 45, for example, keeps the plain mapping. At 90 a
  // left alignment becomes bottom and top becomes left; at 270 they become top and right.
  if (s.Rotation == 90 || s.Rotation == 270) {
    const bool up = s.Rotation == 90;
    switch (s.HAlign) {
      case TfrxHAlign::haLeft: d.VAlign = up ? kVBottom : kVTop; break;
      case TfrxHAlign::haRight: d.VAlign = up ? kVTop : kVBottom; break;
      case TfrxHAlign::haCenter: d.VAlign = kVCentre; break;
      case TfrxHAlign::haBlock: d.VAlign = kVJustify; break;
    }
    switch (s.VAlign) {
      case TfrxVAlign::vaTop: d.HAlign = up ? kHLeft : kHRight; break;
      case TfrxVAlign::vaBottom: d.HAlign = up ? kHRight : kHLeft; break;
      case TfrxVAlign::vaCenter: d.HAlign = kHCentre; break;
    }
    return;
  }
  d.HAlign = HCode(s.HAlign);
  d.VAlign = VCode(s.VAlign);
}

std::uint8_t PatternFor(TfrxBrushStyle b) {
  switch (b) {
    // Hatched brushes map to patterns 11 to 16; any other brush style gets 1, which MakeBiffXF
    // treats as a plain fill.
    case TfrxBrushStyle::bsHorizontal: return 11;
    case TfrxBrushStyle::bsVertical: return 12;
    case TfrxBrushStyle::bsFDiagonal: return 13;
    case TfrxBrushStyle::bsBDiagonal: return 14;
    case TfrxBrushStyle::bsCross: return 15;
    case TfrxBrushStyle::bsDiagCross: return 16;
    default: return 1;
  }
}

}  // namespace

std::uint8_t BiffLineStyle(TfrxFrameStyle style, double w) {
  // Widths up to 1e-6, negative ones included, give no line. For solid lines, width 1 gives thin,
  // 1.5 medium and 2.5 thick.
  if (w <= 0.000001) return kLineNone;
  switch (style) {
    case TfrxFrameStyle::fsSolid: return w >= 2.5 ? kLineThick : w >= 1.5 ? kLineMedium : kLineThin;
    case TfrxFrameStyle::fsDash: return w >= 1.5 ? kLineMediumDashed : kLineDashed;
    case TfrxFrameStyle::fsDot: return kLineDotted;
    case TfrxFrameStyle::fsDashDot: return w >= 1.5 ? kLineMediumDashDot : kLineDashDot;
    case TfrxFrameStyle::fsDashDotDot: return w >= 1.5 ? kLineMediumDashDotDot : kLineDashDotDot;
    case TfrxFrameStyle::fsDouble: return kLineDouble;
    case TfrxFrameStyle::fsAltDot: return kLineHair;
    case TfrxFrameStyle::fsSquare: return kLineThin;
  }
  return kLineThin;
}

std::uint8_t BiffRotation(int degrees) {
  // Worked values: 450 reduces to 90 and stays 90; -30 gives 90 + 30 = 120; 270 becomes -90 and
  // gives 180; 135 and -200 (160 after wrapping) fall outside both ranges and give 0.
  if (degrees == 0) return 0;
  int a = degrees % 360;
  if (a <= -180) a += 360;
  if (a > 180) a -= 360;
  if (a >= 1 && a <= 90) return static_cast<std::uint8_t>(a);
  if (a >= -90 && a <= -1) return static_cast<std::uint8_t>(90 - a);
  return 0;
}

TBiffFont MakeBiffFont(TBiffWorkbook& wb, const engine::TfrxFont& font, int charset, engine::HtmlScript script) {
  TBiffFont f;
  f.Name = Utf8ToUtf16(font.Name);
  // The height is in twentieths of a point: 10.5 pt gives 210.
  f.Data.Height = static_cast<std::int32_t>(std::lround(font.Size * 20));
  f.Data.Options = static_cast<std::uint16_t>((font.Style & engine::fsBold ? kFontBold : 0) |
                                              (font.Style & engine::fsItalic ? kFontItalic : 0) |
                                              (font.Style & engine::fsStrikeOut ? kFontStrikeOut : 0));
  f.Data.Esc = script == engine::HtmlScript::kSubscript ? kEscSubscript
               : script == engine::HtmlScript::kSuperscript ? kEscSuperscript
                                                            : kEscNone;
  // The value AddColor returns is stored as the font's colour index.
  f.Data.Color = static_cast<std::uint16_t>(wb.AddColor(font.Color));
  f.Data.Weight = font.Style & engine::fsBold ? 700 : 400;
  f.Data.Underline = font.Style & engine::fsUnderline ? 1 : 0;
  f.Data.Family = FixedPitch(font.Name) ? 3 : 0;
  // The charset is truncated to one byte.
  f.Data.Charset = static_cast<std::uint8_t>(charset);
  return f;
}

TBiffXF MakeBiffXF(TBiffWorkbook& wb, const engine::TfrxIEMStyle& s, bool background, bool rtl, double tsw,
                   const engine::FormatSettings& locale) {
  TBiffXF xf;
  TBiffXfData& d = xf.Data;
  Align(s, d);
  // Direction is 2 for right-to-left and 1 otherwise.
  d.Direction = rtl ? 2 : 1;
  d.WordWrap = s.WordWrap;
  d.Rotation = BiffRotation(s.Rotation);
  // Only left-aligned text with a gap above 1 is indented. The gap is scaled by 96 / 25.4, divided
  // by tsw, rounded and kept to its low three bits: a gap of 30 with tsw 12 gives about 9.45, then
  // 9, then 9 & 7 = 1.
  if (s.HAlign == TfrxHAlign::haLeft && s.ParagraphGap > 1 && tsw > 0)
    d.Indent = static_cast<std::uint8_t>(std::lround(s.ParagraphGap / 25.4 * 96 / tsw) & 7);
  auto border = [&](int side, const engine::TfrxFrameLine& line, TBiffLine& out) {
    // A side missing from FrameTyp keeps its default-constructed line.
    if (!(s.FrameTyp & side)) return;
    out.Style = BiffLineStyle(line.Style, line.Width);
    out.Color = static_cast<std::uint8_t>(wb.AddColor(line.Color));
  };
  border(engine::ftLeft, s.LeftLine, d.L);
  border(engine::ftTop, s.TopLine, d.T);
  border(engine::ftRight, s.RightLine, d.R);
  border(engine::ftBottom, s.BottomLine, d.B);
  const std::uint8_t black = static_cast<std::uint8_t>(wb.AddColor(engine::kColorBlack));
  if (background && s.Color != engine::kColorNone) {
    const std::uint8_t fill = static_cast<std::uint8_t>(wb.AddColor(s.Color));
    d.Patt = PatternFor(s.BrushStyle);
    // A plain fill puts the fill colour in front of the system background; a hatch draws black
    // over the fill colour.
    if (d.Patt == 1) {
      d.PattColor = fill;
      d.PattBgColor = kColorSystemBack;
    } else {
      d.PattColor = black;
      d.PattBgColor = fill;
    }
  } else {
    // With no background requested, or a style colour of kColorNone, there is no pattern and only
    // system colours are used.
    d.Patt = 0;
    d.PattColor = kColorSystemText;
    d.PattBgColor = kColorSystemBack;
  }
  const TBiffNumberFormat number = NumberFormatFor(s.DisplayFormat, locale);
  // A custom format text is added to the workbook and the index it returns is used; otherwise the
  // built-in index is.
  d.Format = static_cast<std::uint16_t>(number.custom.empty() ? number.builtin : wb.AddFormat(number.custom));
  // The font is made with the normal script here.
  d.Font = static_cast<std::uint16_t>(wb.AddFont(MakeBiffFont(wb, s.Font, s.Charset)));
  d.UsedAttrs = kAttrAll;
  d.Parent = 0;
  d.Prot = kXfLocked;
  return xf;
}

TfrxBiffStyles::TfrxBiffStyles(TBiffWorkbook& wb, int styles_count, double tsw, const engine::FormatSettings& locale)
    : wb_(wb), cache_(static_cast<size_t>(std::max(styles_count, 0)) * 4, -1), tsw_(tsw), locale_(locale) {}

int TfrxBiffStyles::Get(const engine::TfrxIEMStyle* style, int style_index, bool background, bool rtl) {
  if (!style || style_index < 0) return kDefaultCellXf;
  // Slot = index * 4 + background + 2 * rtl: style 3 with a background, right-to-left, uses 12 + 1
  // + 2 = 15.
  const size_t slot = static_cast<size_t>(style_index) * 4 + (background ? 1 : 0) + (rtl ? 2 : 0);
  // A style index beyond the count given at construction grows the cache; new slots start at -1,
  // meaning not built yet.
  if (slot >= cache_.size()) cache_.resize(slot + 1, -1);
  if (cache_[slot] < 0) cache_[slot] = wb_.AddXF(MakeBiffXF(wb_, *style, background, rtl, tsw_, locale_));
  return cache_[slot];
}

}  // namespace rs::xls
