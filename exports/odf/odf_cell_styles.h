// The automatic styles content.xml gets from the export grid's styles: the font faces they name,
// a number style "N<i>" for each numeric display format (decimals and digit grouping as the
// report shows them), a cell style "ce<i>" per grid style (fill, borders, alignment, rotation,
// wrapping; font and paragraph look too in spreadsheets), and in text documents a paragraph style
// "p<i>" per grid style that carries the font and alignment.
#pragma once

#include <string>

namespace rs {
class XmlWriter;
}

namespace rs::engine {

class TfrxIEMatrix;
struct TfrxIEMStyle;

// <office:font-face-decls> with one face per distinct font name of the grid, in sorted order.
void WriteOdfFontFaces(XmlWriter& xml, const TfrxIEMatrix& matrix);

// Number, cell and (text documents) paragraph styles, into the open automatic-styles element.
void WriteOdfGridStyles(XmlWriter& xml, const TfrxIEMatrix& matrix, bool text_document);

// Whether style i gets a number style: a numeric display format with a format string other than
// the general one ("%g", or none).
bool OdfHasNumberStyle(const TfrxIEMStyle& style);

// Decimals and grouping of a numeric display format string, as the number style writes them.
struct OdfNumberFormat {
  int decimals = 0;
  bool grouping = false;
};
OdfNumberFormat OdfNumberFormatOf(const std::string& format_str);

}  // namespace rs::engine
