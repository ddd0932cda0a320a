/*
 * Writes the ODF font-face declarations and the automatic styles for every style in a matrix.
 * Style index i yields a number style "N<i>" when OdfHasNumberStyle accepts it, and always a cell
 * style "ce<i>". Text documents also get a paragraph style "p<i>". Each cell style refers to its
 * number style by that shared index. In text documents, the font and paragraph settings go into
 * the paragraph style instead of the cell style.
 */
#include "exports/odf/odf_cell_styles.h"

#include <cctype>
#include <set>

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

// Report units per centimetre of a cell, and per inch.
constexpr double kCellUnitsPerCm = 38.5;
constexpr double kUnitsPerInch = 96;

// Converts report units to centimetres with three decimals; 77 units give "2.000cm".
std::string Cm(double units) { return FixedText(units / kCellUnitsPerCm, 3) + "cm"; }

std::string Points(double size) {
  std::string text;
  AppendCompact(text, size, 2);
  return text + "pt";
}

struct Alignment {
  const char* text_align;
  const char* vertical_align;
};

// Rotated text turns the axes: its vertical alignment decides the paragraph's, and the other way.
Alignment AlignmentOf(const TfrxIEMStyle& s) {
  // The enum values index the tables below, in the order the comments give.
  const int v = static_cast<int>(s.VAlign);  // top, bottom, centre
  const int h = static_cast<int>(s.HAlign);  // left, right, centre, justified
  // At 90 degrees, a left-aligned HAlign becomes vertical "bottom", and VAlign top becomes
  // text-align "start".
  if (s.Rotation == 90) {
    static const char* kText[] = {"start", "end", "center"};
    static const char* kVertical[] = {"bottom", "top", "middle", "bottom"};
    return {kText[v], kVertical[h]};
  }
  if (s.Rotation == 270) {
    static const char* kText[] = {"end", "start", "center"};
    static const char* kVertical[] = {"top", "bottom", "middle", "top"};
    return {kText[v], kVertical[h]};
  }
  // Angles other than 90 and 270 use the unrotated mapping, and justified text maps to "start".
  static const char* kText[] = {"start", "end", "center", "start"};
  static const char* kVertical[] = {"top", "bottom", "middle"};
  return {kText[h], kVertical[v]};
}

// Font name, size, underline, strike-out, italic, bold and colour; the same font for Asian and
// complex scripts, so that Chinese text keeps the report's font too.
void WriteFontAttributes(XmlWriter& xml, const TfrxFont& font) {
  const std::string size = Points(font.Size);
  xml.Attr("style:font-name", font.Name).Attr("fo:font-size", size);
  xml.Attr("style:font-name-asian", font.Name).Attr("style:font-size-asian", size);
  xml.Attr("style:font-name-complex", font.Name).Attr("style:font-size-complex", size);
  if (font.Style & fsUnderline) {
    xml.Attr("style:text-underline-style", "solid").Attr("style:text-underline-width", "auto");
    xml.Attr("style:text-underline-color", "font-color");
  }
  if (font.Style & fsStrikeOut) xml.Attr("style:text-line-through-style", "solid");
  if (font.Style & fsItalic) {
    xml.Attr("fo:font-style", "italic").Attr("style:font-style-asian", "italic").Attr("style:font-style-complex", "italic");
  }
  if (font.Style & fsBold) {
    xml.Attr("fo:font-weight", "bold").Attr("style:font-weight-asian", "bold").Attr("style:font-weight-complex", "bold");
  }
  xml.Attr("fo:color", CellColor(font.Color, "#000000"));
}

void WriteParagraphProperties(XmlWriter& xml, const TfrxIEMStyle& s) {
  xml.Start("style:paragraph-properties").Attr("fo:text-align", AlignmentOf(s).text_align);
  if (s.GapX != 0) {
    // Half of GapX goes to each side: GapX 7.7 gives 3.85 units, which is 0.100cm left and right.
    const std::string margin = Cm(s.GapX * 0.5);
    xml.Attr("fo:margin-left", margin).Attr("fo:margin-right", margin);
  }
  xml.End();
}

std::string Border(const TfrxFrameLine& line) {
  // Every line style except double is written as solid.
  return Cm(line.Width) + (line.Style == TfrxFrameStyle::fsDouble ? " double " : " solid ") + CellColor(line.Color);
}

void WriteCellProperties(XmlWriter& xml, const TfrxIEMStyle& s) {
  xml.Start("style:table-cell-properties");
  // A fill of kColorNone is written as "transparent".
  xml.Attr("fo:background-color", s.Color == kColorNone ? std::string("transparent") : CellColor(s.Color));
  xml.Attr("style:repeat-content", "false");
  // Only positive angles are written; 0 and negative values leave the attribute out.
  if (s.Rotation > 0) xml.Attr("style:rotation-angle", s.Rotation).Attr("style:rotation-align", "none");
  xml.Attr("style:vertical-align", AlignmentOf(s).vertical_align);
  // A side's line is written only when its FrameTyp bit is set; otherwise its width and colour are
  // ignored.
  if (s.FrameTyp & ftLeft) xml.Attr("fo:border-left", Border(s.LeftLine));
  if (s.FrameTyp & ftRight) xml.Attr("fo:border-right", Border(s.RightLine));
  if (s.FrameTyp & ftTop) xml.Attr("fo:border-top", Border(s.TopLine));
  if (s.FrameTyp & ftBottom) xml.Attr("fo:border-bottom", Border(s.BottomLine));
  if (s.WordWrap) xml.Attr("fo:wrap-option", "wrap");
  xml.End();
}

void WriteNumberStyle(XmlWriter& xml, const TfrxIEMStyle& s, int index) {
  const OdfNumberFormat f = OdfNumberFormatOf(s.DisplayFormat.FormatStr);
  xml.Start("number:number-style").Attr("style:name", Name("N", index));
  // A minimum of one integer digit shows 0.5 with its leading zero.
  xml.Start("number:number").Attr("number:decimal-places", f.decimals).Attr("number:min-integer-digits", "1");
  if (f.grouping) xml.Attr("number:grouping", "true");
  xml.End().End();
}

void WriteCellStyle(XmlWriter& xml, const TfrxIEMStyle& s, int index, bool text_document) {
  xml.Start("style:style").Attr("style:name", Name("ce", index)).Attr("style:family", "table-cell");
  xml.Attr("style:parent-style-name", "Standard");
  // The same index and the same OdfHasNumberStyle check as WriteOdfGridStyles, so the referenced
  // N<index> style exists.
  if (OdfHasNumberStyle(s)) xml.Attr("style:data-style-name", Name("N", index));
  // Text documents carry font and alignment in the p<index> paragraph style instead.
  if (!text_document) {
    xml.Start("style:text-properties");
    WriteFontAttributes(xml, s.Font);
    xml.End();
    WriteParagraphProperties(xml, s);
  }
  WriteCellProperties(xml, s);
  xml.End();
}

void WriteParagraphStyle(XmlWriter& xml, const TfrxIEMStyle& s, int index) {
  xml.Start("style:style").Attr("style:name", Name("p", index)).Attr("style:family", "paragraph");
  xml.Attr("style:parent-style-name", "Standard");
  WriteParagraphProperties(xml, s);
  // Character spacing goes from units to inches at 96 per inch; 9.6 units give "0.1000in".
  xml.Start("style:text-properties").Attr("fo:letter-spacing", FixedText(s.CharSpacing / kUnitsPerInch, 4) + "in");
  WriteFontAttributes(xml, s.Font);
  if (s.Rotation == 90 || s.Rotation == 270)
    xml.Attr("style:text-rotation-angle", s.Rotation).Attr("style:text-rotation-align", "line-height");
  xml.End().End();
}

}  // namespace

OdfNumberFormat OdfNumberFormatOf(const std::string& f) {
  OdfNumberFormat result;
  const size_t point = f.find('.');
  const bool printf_like = f.find('%') != std::string::npos;
  if (printf_like) {
    // A printf-like format groups digits only when it ends in m or n, as in "%2.2n".
    result.grouping = !f.empty() && (f.back() == 'm' || f.back() == 'n');
  } else {
    // A picture groups digits when a comma stands among its integer digits.
    result.grouping = f.substr(0, point).find(',') != std::string::npos;
  }
  // With no point, decimals keeps its default.
  if (point == std::string::npos) return result;
  for (size_t i = point + 1; i < f.size(); ++i) {
    const char c = f[i];
    // Counting stops at the first character that is not a digit, or not '#' in a picture. Printf
    // digits form a number ("%.12f" gives 12), while picture characters are counted ("0.0#" gives
    // 2).
    if (!std::isdigit(static_cast<unsigned char>(c)) && !(c == '#' && !printf_like)) break;
    result.decimals = printf_like ? result.decimals * 10 + (c - '0') : result.decimals + 1;
    // Capped at 15: "%.20f" reads 2, then 20, and stops at 15.
    if (result.decimals > 15) {  // beyond what a double shows
      result.decimals = 15;
      break;
    }
  }
  return result;
}

bool OdfHasNumberStyle(const TfrxIEMStyle& style) {
  // An empty format or "%g" gets no number style, so its cell style carries no data-style-name.
  return style.DisplayFormat.Kind == TfrxFormatKind::fkNumeric && !style.DisplayFormat.FormatStr.empty() &&
         style.DisplayFormat.FormatStr != "%g";
}

void WriteOdfFontFaces(XmlWriter& xml, const TfrxIEMatrix& matrix) {
  std::set<std::string> names;
  // The set keeps each font name once and writes the names sorted.
  for (int i = 0; i < matrix.GetStylesCount(); ++i) names.insert(matrix.GetStyleById(i)->Font.Name);
  xml.Start("office:font-face-decls");
  for (const std::string& name : names)
    xml.Start("style:font-face").Attr("style:name", name).Attr("svg:font-family", name).Attr("style:font-pitch", "variable").End();
  xml.End();
}

void WriteOdfGridStyles(XmlWriter& xml, const TfrxIEMatrix& matrix, bool text_document) {
  // Number styles keep the style's own index, so their numbering can have gaps.
  for (int i = 0; i < matrix.GetStylesCount(); ++i)
    if (OdfHasNumberStyle(*matrix.GetStyleById(i))) WriteNumberStyle(xml, *matrix.GetStyleById(i), i);
  for (int i = 0; i < matrix.GetStylesCount(); ++i) WriteCellStyle(xml, *matrix.GetStyleById(i), i, text_document);
  // Spreadsheets take the font and alignment from the cell styles, so no paragraph styles are
  // written.
  if (!text_document) return;
  for (int i = 0; i < matrix.GetStylesCount(); ++i) WriteParagraphStyle(xml, *matrix.GetStyleById(i), i);
}

}  // namespace rs::engine
