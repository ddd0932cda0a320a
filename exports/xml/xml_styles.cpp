/*
 * Renders the grid's styles as SpreadsheetML <Style> elements. WriteXmlStyles walks style ids 0 to
 * count-1, and WriteXmlStyle names each one "s" plus its id, the same name the workbook writer
 * puts in a cell's ss:StyleID. Each style gets a font, a solid interior, alignment and borders.
 * Styles with a numeric display format also get a NumberFormat picture, which ExcelNumberFormat
 * derives from the report's printf-like or picture format string.
 */
#include "exports/xml/xml_styles.h"

#include <cctype>

#include "exports/matrix/cell_color.h"
#include "exports/matrix/ie_matrix.h"
#include "platform/text/number_text.h"
#include "platform/text/xml_writer.h"

namespace rs::engine {
namespace {

// A name made of a prefix and a number ("ce12"). Built by appending: GCC 12 warns wrongly about
// "literal" + std::string.
std::string Name(const char* prefix, long long number) {
  std::string name(prefix);
  AppendInt(name, number);
  return name;
}

struct Alignment {
  const char* horizontal;
  const char* vertical;
};

// Rotated text turns the axes: the text's own vertical alignment becomes the cell's horizontal one.
Alignment AlignmentOf(const TfrxIEMStyle& s) {
  // The enum values are used directly as table indices, so the mapping depends on the enums'
  // declaration order.
  const int v = static_cast<int>(s.VAlign);  // top, bottom, centre
  const int h = static_cast<int>(s.HAlign);  // left, right, centre, justified
  // Example: Rotation 90 with VAlign top (0) and HAlign justified (3) gives horizontal Left and
  // vertical Justify. Any other angle, such as 45, uses the unrotated tables at the end.
  if (s.Rotation == 90) {
    static const char* kH[] = {"Left", "Right", "Center"};
    static const char* kV[] = {"Bottom", "Top", "Center", "Justify"};
    return {kH[v], kV[h]};
  }
  if (s.Rotation == 270) {
    static const char* kH[] = {"Right", "Left", "Center"};
    static const char* kV[] = {"Top", "Bottom", "Center", "Justify"};
    return {kH[v], kV[h]};
  }
  static const char* kH[] = {"Left", "Right", "Center", "Justify"};
  static const char* kV[] = {"Top", "Bottom", "Center"};
  return {kH[h], kV[v]};
}

const char* LineStyle(TfrxFrameStyle style) {
  switch (style) {
    case TfrxFrameStyle::fsSolid: return "Continuous";
    case TfrxFrameStyle::fsDash: return "Dash";
    case TfrxFrameStyle::fsDot:
    case TfrxFrameStyle::fsDashDot:
    case TfrxFrameStyle::fsDashDotDot:
    case TfrxFrameStyle::fsAltDot: return "Dot";
    case TfrxFrameStyle::fsDouble:
    case TfrxFrameStyle::fsSquare: return "Double";
  }
  // Reached only for a value outside the listed enumerators; it falls back to a solid line.
  return "Continuous";
}

void WriteFont(XmlWriter& xml, const TfrxFont& font) {
  xml.Start("Font").Attr("ss:FontName", font.Name).Attr("ss:Size", font.Size, 2).Attr("ss:Color", CellColor(font.Color));
  if (font.Style & fsBold) xml.Attr("ss:Bold", "1");
  if (font.Style & fsItalic) xml.Attr("ss:Italic", "1");
  if (font.Style & fsUnderline) xml.Attr("ss:Underline", "Single");
  if (font.Style & fsStrikeOut) xml.Attr("ss:StrikeThrough", "1");
  xml.End();
}

void WriteAlignment(XmlWriter& xml, const TfrxIEMStyle& s) {
  const Alignment a = AlignmentOf(s);
  xml.Start("Alignment").Attr("ss:Horizontal", a.horizontal).Attr("ss:Vertical", a.vertical);
  xml.Attr("ss:WrapText", s.WordWrap ? "1" : "0");
  // Rotations 1 to 90 go out unchanged and 270 to 359 become negative, so 300 is written as -60. 0
  // and 91 to 269 write no ss:Rotate.
  if (s.Rotation >= 1 && s.Rotation <= 90) xml.Attr("ss:Rotate", s.Rotation);
  else if (s.Rotation >= 270 && s.Rotation <= 359) xml.Attr("ss:Rotate", s.Rotation - 360);
  xml.End();
}

void WriteBorders(XmlWriter& xml, const TfrxIEMStyle& s) {
  xml.Start("Borders");
  const struct {
    int bit;
    const char* position;
    const TfrxFrameLine& line;
  } sides[] = {{ftLeft, "Left", s.LeftLine}, {ftRight, "Right", s.RightLine}, {ftTop, "Top", s.TopLine},
               {ftBottom, "Bottom", s.BottomLine}};
  for (const auto& side : sides) {
    if (!(s.FrameTyp & side.bit)) continue;
    xml.Start("Border").Attr("ss:Position", side.position).Attr("ss:LineStyle", LineStyle(side.line.Style));
    // Any width above 1, such as 1.5, becomes weight 3; widths of 1 or less become weight 1.
    xml.Attr("ss:Weight", side.line.Width > 1 ? 3 : 1).Attr("ss:Color", CellColor(side.line.Color)).End();
  }
  xml.End();
}

// The digits after the point of a printf-like format ("%10.3f" gives 3); -1 when none are given.
int PrintfDecimals(const std::string& f) {
  const size_t point = f.find('.');
  if (point == std::string::npos) return -1;
  int digits = 0;
  bool any = false;
  // Only digits directly after the point count: "%8.2f" gives 2, while "%.f" has none and gives
  // -1.
  for (size_t i = point + 1; i < f.size() && std::isdigit(static_cast<unsigned char>(f[i])); ++i) {
    digits = digits * 10 + (f[i] - '0');
    any = true;
    if (digits > 30) return 30;  // beyond what a double shows
  }
  return any ? digits : -1;
}

}  // namespace

std::string ExcelNumberFormat(const std::string& format_str) {
  // "%2.2n" counts as the default format, so such cells get no NumberFormat element at all.
  if (format_str.empty() || format_str == "%2.2n") return {};
  if (format_str.find('%') == std::string::npos) return format_str;
  const int decimals = PrintfDecimals(format_str);
  std::string fraction;
  // Decimals of 0 and -1 both leave the fraction empty: "%2.0n" gives "#,##0", and "%.3e" gives
  // "0.000E+00".
  if (decimals > 0) fraction.assign(1, '.').append(decimals, '0');
  switch (format_str.back()) {
    case 'f': return std::string("0").append(fraction);
    // The precision is ignored here, so "%.5g" also gives "0.##".
    case 'g': return "0.##";
    case 'm': return "#,##0.00";
    case 'n': return std::string("#,##0").append(fraction);
    case 'e':
    case 'E': return std::string("0").append(fraction).append("E+00");
  }
  // Any other last letter, such as the 'd' of "%5d", falls back to two decimals with thousands
  // separators.
  return "#,##0.00";
}

void WriteXmlStyle(XmlWriter& xml, const TfrxIEMStyle& s, int index) {
  xml.Start("Style").Attr("ss:ID", Name("s", index));
  WriteFont(xml, s.Font);
  // The interior is written for every style, so each styled cell carries the style's fill colour.
  xml.Start("Interior").Attr("ss:Color", CellColor(s.Color)).Attr("ss:Pattern", "Solid").End();
  WriteAlignment(xml, s);
  WriteBorders(xml, s);
  if (s.DisplayFormat.Kind == TfrxFormatKind::fkNumeric) {
    if (const std::string format = ExcelNumberFormat(s.DisplayFormat.FormatStr); !format.empty())
      xml.Start("NumberFormat").Attr("ss:Format", format).End();
  }
  xml.End();
}

void WriteXmlStyles(XmlWriter& xml, const TfrxIEMatrix& matrix) {
  xml.Start("Styles");
  for (int i = 0; i < matrix.GetStylesCount(); ++i) {
    xml.Raw("\r\n");
    WriteXmlStyle(xml, *matrix.GetStyleById(i), i);
  }
  xml.Raw("\r\n").End();
}

}  // namespace rs::engine
