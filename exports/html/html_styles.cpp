/*
 * Builds the CSS class rule for one cell style of the HTML table export. HtmlStyleRule appends, in
 * a fixed order, the font part, the background, an optional text indent, the four borders when any
 * frame side is set, then alignment and padding. Small helpers map the frame, alignment and font
 * enums to CSS words, and every pixel figure is rounded half-even through HtmlRound.
 */
#include "exports/html/html_styles.h"

#include <cmath>

#include "exports/html/html_text.h"
#include "platform/text/number_text.h"

namespace rs::engine {
namespace {

const char* BorderStyle(TfrxFrameStyle style) {
  switch (style) {
    case TfrxFrameStyle::fsSolid: return "solid";
    case TfrxFrameStyle::fsDash:
    case TfrxFrameStyle::fsDashDot: return "dashed";
    case TfrxFrameStyle::fsDot:
    case TfrxFrameStyle::fsDashDotDot:
    case TfrxFrameStyle::fsAltDot: return "dotted";
    case TfrxFrameStyle::fsDouble:
    case TfrxFrameStyle::fsSquare: return "double";
  }
  return "solid";
}

// A double line needs room for two strokes and the gap between them.
int BorderWidth(const TfrxFrameLine& line) {
  // Double lines are widened threefold and others by 1.2: a width 1 solid line gives 1.2, rounded
  // to 1, and a width 1 double line gives 3.
  const double w = line.Width * (line.Style == TfrxFrameStyle::fsDouble ? 3 : 1.2);
  // A positive width under one pixel is raised to 1 so the line still shows, since half-even
  // rounding would turn 0.4 or 0.5 into 0.
  if (w > 0 && w < 1) return 1;
  return HtmlRound(w);
}

std::string Border(const char* side, const TfrxFrameLine& line, bool present) {
  const std::string name = std::string(" border-") + side + "-";
  // An absent side still gets an explicit zero width, so a framed style states all four sides.
  if (!present) return name + "width: 0px;";
  return name + "color:" + HtmlColor(line.Color) + ";" + name + "style: " + BorderStyle(line.Style) + ";" + name +
         "width: " + std::to_string(BorderWidth(line)) + "px;";
}

std::string Number(double value) {
  // Whole values print with no fraction (12.0 gives "12"); any other value goes through FixedText
  // with two decimals.
  if (value == std::trunc(value)) return std::to_string(static_cast<long long>(value));
  return FixedText(value, 2);
}

const char* HAlignName(TfrxHAlign a) {
  switch (a) {
    case TfrxHAlign::haLeft: return "Left";
    case TfrxHAlign::haRight: return "Right";
    case TfrxHAlign::haCenter: return "Center";
    case TfrxHAlign::haBlock: return "Justify";
  }
  return "Left";
}

const char* VAlignName(TfrxVAlign a) {
  switch (a) {
    case TfrxVAlign::vaTop: return "Top";
    case TfrxVAlign::vaBottom: return "Bottom";
    case TfrxVAlign::vaCenter: return "Middle";
  }
  return "Top";
}

// A font name inside the style element: characters that could end the rule or the element go.
std::string CssName(const std::string& name) {
  std::string out;
  for (char c : name)
    if (c != '<' && c != '>' && c != '{' && c != '}' && c != ';' && c != '"') out += c;
  return out;
}

std::string FontPart(const TfrxFont& f) {
  std::string css = " font-family: " + CssName(f.Name) + ";\r\n font-size: " +
                    std::to_string(HtmlRound(f.Size * 96 / 72)) + "px;\r\n color: " + HtmlColor(f.Color) + ";";
  if (f.Style & fsBold) css += " font-weight: bold;";
  css += (f.Style & fsItalic) ? " font-style: italic;" : " font-style: normal;";
  // Underline and strike-out share one text-decoration property: with both set the result is
  // "text-decoration: underline line-through;", and the closing semicolon is added once below.
  if (f.Style & fsUnderline) css += " text-decoration: underline";
  if (f.Style & fsStrikeOut) css += (f.Style & fsUnderline) ? " line-through" : " text-decoration: line-through";
  if (f.Style & (fsUnderline | fsStrikeOut)) css += ";";
  return css;
}

}  // namespace

std::string HtmlStyleRule(const TfrxIEMStyle& s, int index) {
  std::string css = ".s" + std::to_string(index) + " {";
  css += FontPart(s.Font);
  // kColorNone becomes a transparent background rather than a colour.
  css += s.Color == kColorNone ? " background-color: transparent;" : " background-color: " + HtmlColor(s.Color) + ";";
  if (s.ParagraphGap > 0) css += "  text-indent: " + Number(s.ParagraphGap) + "px;";
  // With no frame side set, no border properties are written at all.
  if (s.FrameTyp != 0) {
    css += Border("left", s.LeftLine, s.FrameTyp & ftLeft);
    css += Border("right", s.RightLine, s.FrameTyp & ftRight);
    css += Border("top", s.TopLine, s.FrameTyp & ftTop);
    css += Border("bottom", s.BottomLine, s.FrameTyp & ftBottom);
  }
  css += std::string(" text-align: ") + HAlignName(s.HAlign) + "; vertical-align: " + VAlignName(s.VAlign) + ";";
  // Gaps of half a pixel or less are dropped; vertical padding goes only on the side the text is
  // aligned to, so centred text gets none.
  if (s.GapY > 0.5) {
    if (s.VAlign == TfrxVAlign::vaTop) css += " padding-top: " + std::to_string(HtmlRound(s.GapY)) + "px;";
    if (s.VAlign == TfrxVAlign::vaBottom) css += " padding-bottom: " + std::to_string(HtmlRound(s.GapY)) + "px;";
  }
  // Justified text is padded on both sides, centred text on neither.
  if (s.GapX > 0.5) {
    const std::string gap = std::to_string(HtmlRound(s.GapX)) + "px;";
    if (s.HAlign == TfrxHAlign::haLeft || s.HAlign == TfrxHAlign::haBlock) css += " padding-left: " + gap;
    if (s.HAlign == TfrxHAlign::haRight || s.HAlign == TfrxHAlign::haBlock) css += " padding-right: " + gap;
  }
  return css + "}";
}

}  // namespace rs::engine
