#include "engine/model/appearance.h"

#include <string>

namespace rs::engine {
namespace {

const char* const kFontStyles[] = {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};
const char* const kFrameStyles[] = {"fsSolid", "fsDash", "fsDot", "fsDashDot",
                                    "fsDashDotDot", "fsDouble", "fsAltDot", "fsSquare"};
const char* const kFrameTyp[] = {"ftLeft", "ftRight", "ftTop", "ftBottom"};
const char* const kFillTypes[] = {"ftBrush", "ftGradient", "ftGlass"};
const char* const kBrushStyles[] = {"bsSolid", "bsClear", "bsHorizontal", "bsVertical",
                                    "bsFDiagonal", "bsBDiagonal", "bsCross", "bsDiagCross"};
const char* const kGradientStyles[] = {"gsHorizontal", "gsVertical", "gsElliptic",
                                       "gsRectangle", "gsVertCenter", "gsHorizCenter"};
const char* const kGlassOrientations[] = {"foVertical", "foHorizontal", "foVerticalMirror", "foHorizontalMirror"};
const char* const kFormatKinds[] = {"fkText", "fkNumeric", "fkDateTime", "fkBoolean"};
const char* const kHyperlinkKinds[] = {"hkURL", "hkAnchor", "hkPageNumber", "hkDetailReport",
                                       "hkDetailPage", "hkCustom", "hkNone"};

void DescribeLine(PropertyVisitor& v, const char* prefix, TfrxFrameLine& line) {
  const std::string p = prefix;
  v.Color(p + ".Color", line.Color);
  VisitEnum(v, p + ".Style", line.Style, kFrameStyles);
  v.Number(p + ".Width", line.Width);
}

}  // namespace

void DescribeFont(PropertyVisitor& v, std::string_view prefix, TfrxFont& f) {
  const std::string p(prefix);
  v.Text(p + ".Name", f.Name);
  v.Number(p + ".Size", f.Size);
  v.Color(p + ".Color", f.Color);
  v.Flags(p + ".Style", f.Style, kFontStyles);
  v.Integer(p + ".Charset", f.Charset);
}

void DescribeFrame(PropertyVisitor& v, TfrxFrame& f) {
  v.Flags("Frame.Typ", f.Typ, kFrameTyp);
  v.Number("Frame.Width", f.Width);
  VisitEnum(v, "Frame.Style", f.Style, kFrameStyles);
  v.Color("Frame.Color", f.Color);
  if (v.Reading()) {
    // The four sides follow the whole frame unless a side is given on its own.
    for (TfrxFrameLine* line : {&f.LeftLine, &f.TopLine, &f.RightLine, &f.BottomLine})
      *line = {f.Color, f.Style, f.Width};
  }
  DescribeLine(v, "Frame.LeftLine", f.LeftLine);
  DescribeLine(v, "Frame.TopLine", f.TopLine);
  DescribeLine(v, "Frame.RightLine", f.RightLine);
  DescribeLine(v, "Frame.BottomLine", f.BottomLine);
  v.Flag("Frame.DropShadow", f.DropShadow);
  v.Number("Frame.ShadowWidth", f.ShadowWidth);
  v.Color("Frame.ShadowColor", f.ShadowColor);
}

void DescribeFill(PropertyVisitor& v, TfrxFill& f) {
  VisitEnum(v, "FillType", f.FillType, kFillTypes);
  v.Color("Fill.ForeColor", f.ForeColor);
  VisitEnum(v, "Fill.Style", f.Style, kBrushStyles);
  v.Color("Fill.StartColor", f.StartColor);
  v.Color("Fill.EndColor", f.EndColor);
  VisitEnum(v, "Fill.GradientStyle", f.GradientStyle, kGradientStyles);
  v.Color("Fill.Color", f.GlassColor);
  v.Number("Fill.Blend", f.Blend);
  v.Flag("Fill.Hatch", f.Hatch);
  VisitEnum(v, "Fill.Orientation", f.Orientation, kGlassOrientations);
}

void DescribeDisplayFormat(PropertyVisitor& v, TfrxDisplayFormat& f) {
  VisitEnum(v, "DisplayFormat.Kind", f.Kind, kFormatKinds);
  v.Text("DisplayFormat.FormatStr", f.FormatStr);
  v.Text("DisplayFormat.DecimalSeparator", f.DecimalSeparator);
  v.Text("DisplayFormat.ThousandSeparator", f.ThousandSeparator);
}

void DescribeHighlight(PropertyVisitor& v, TfrxHighlight& h) {
  v.Flag("Highlight.Active", h.Active);
  v.Text("Highlight.Condition", h.Condition);
  DescribeFont(v, "Highlight.Font", h.Font);
  v.Color("Highlight.Color", h.Color);
  v.Flag("Highlight.ApplyFont", h.ApplyFont);
}

void DescribeHyperlink(PropertyVisitor& v, TfrxHyperlink& h) {
  VisitEnum(v, "Hyperlink.Kind", h.Kind, kHyperlinkKinds);
  v.Text("Hyperlink.Value", h.Value);
  v.Text("Hyperlink.Expression", h.Expression);
}

}  // namespace rs::engine
