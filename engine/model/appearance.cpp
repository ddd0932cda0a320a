/*
 * Describes the shared appearance structs to a PropertyVisitor under fixed property paths; the
 * same calls serve reading and writing. Each Describe function passes the visitor a field by
 * reference with its path. Enums and flag sets also get a name table. Font paths are built once
 * per prefix and cached, while frame and line paths are literals. When reading, DescribeFrame must
 * visit the whole-frame values before the four side lines.
 */
#include "engine/model/appearance.h"

#include <map>
#include <string>
#include <string_view>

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

// Property paths are literals: visitors are called for every object written, so building the
// names per call would cost an allocation per property.
struct LinePaths {
  // Plain pointers to string literals, so a LinePaths costs no allocation.
  const char* color;
  const char* style;
  const char* width;
};

void DescribeLine(PropertyVisitor& v, const LinePaths& paths, TfrxFrameLine& line) {
  v.Color(paths.color, line.Color);
  VisitEnum(v, paths.style, line.Style, kFrameStyles);
  v.Number(paths.width, line.Width);
}

// Owned strings, since an arbitrary prefix is only known at run time; FontPathsOf builds each set
// once and reuses it.
struct FontPaths {
  std::string name, size, color, style, charset;
  explicit FontPaths(std::string_view prefix)
      : name(std::string(prefix) + ".Name"),
        size(std::string(prefix) + ".Size"),
        color(std::string(prefix) + ".Color"),
        style(std::string(prefix) + ".Style"),
        charset(std::string(prefix) + ".Charset") {}
};

const FontPaths& FontPathsOf(std::string_view prefix) {
  // The two prefixes used in this file are function statics shared by all threads; C++ initialises
  // them once, even under concurrent first calls.
  static const FontPaths kFont("Font"), kHighlightFont("Highlight.Font");
  if (prefix == "Font") return kFont;
  if (prefix == "Highlight.Font") return kHighlightFont;
  // Other prefixes are cached per thread, so concurrent callers never share this map; std::less<>
  // lets find take the string_view without building a string. References stay valid for the
  // thread's lifetime because map nodes never move and none are erased.
  thread_local std::map<std::string, FontPaths, std::less<>> others;
  auto it = others.find(prefix);
  if (it == others.end()) it = others.emplace(std::string(prefix), FontPaths(prefix)).first;
  return it->second;
}

}  // namespace

void DescribeFont(PropertyVisitor& v, std::string_view prefix, TfrxFont& f) {
  const FontPaths& p = FontPathsOf(prefix);
  v.Text(p.name, f.Name);
  v.Number(p.size, f.Size);
  v.Color(p.color, f.Color);
  // Style is visited as a flag set named by kFontStyles.
  v.Flags(p.style, f.Style, kFontStyles);
  v.Integer(p.charset, f.Charset);
}

void DescribeFrame(PropertyVisitor& v, TfrxFrame& f) {
  v.Flags("Frame.Typ", f.Typ, kFrameTyp);
  v.Number("Frame.Width", f.Width);
  VisitEnum(v, "Frame.Style", f.Style, kFrameStyles);
  v.Color("Frame.Color", f.Color);
  // Must come after the whole-frame values and before the side lines. Earlier, it would copy
  // values not yet read; later, it would overwrite sides already read. Writing skips it.
  if (v.Reading()) {
    // The four sides follow the whole frame unless a side is given on its own.
    for (TfrxFrameLine* line : {&f.LeftLine, &f.TopLine, &f.RightLine, &f.BottomLine})
      *line = {f.Color, f.Style, f.Width};
  }
  // Sides are visited left, top, right, bottom, each as colour, style and width.
  DescribeLine(v, {"Frame.LeftLine.Color", "Frame.LeftLine.Style", "Frame.LeftLine.Width"}, f.LeftLine);
  DescribeLine(v, {"Frame.TopLine.Color", "Frame.TopLine.Style", "Frame.TopLine.Width"}, f.TopLine);
  DescribeLine(v, {"Frame.RightLine.Color", "Frame.RightLine.Style", "Frame.RightLine.Width"}, f.RightLine);
  DescribeLine(v, {"Frame.BottomLine.Color", "Frame.BottomLine.Style", "Frame.BottomLine.Width"}, f.BottomLine);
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
  // The glass colour is visited under the path "Fill.Color".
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
  // Uses the cached "Highlight.Font" paths, e.g. "Highlight.Font.Size".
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
