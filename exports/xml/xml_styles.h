// The styles of an Excel XML workbook: one <Style ss:ID="sN"> per grid style N, with its font,
// fill, alignment (rotated text included), borders and, for numeric display formats, the
// number format Excel shows the cell's value with.
#pragma once

#include <string>

namespace rs {
class XmlWriter;
}

namespace rs::engine {

class TfrxIEMatrix;
struct TfrxIEMStyle;

// <Styles> ... </Styles> for every style of the grid.
void WriteXmlStyles(XmlWriter& xml, const TfrxIEMatrix& matrix);
void WriteXmlStyle(XmlWriter& xml, const TfrxIEMStyle& style, int index);

// The spreadsheet number format for a numeric display format string: printf-like formats
// ("%2.2f", "%g", "%2.2m", "%2.0n") become their pictures ("0.00", "0.##", "#,##0.00", "#,##0");
// picture formats ("#,##0.00", "0.000", "0.00E+00") are spreadsheet pictures already and stay
// as they are. Empty when the cell needs no format of its own ("", "%2.2n" is the default).
std::string ExcelNumberFormat(const std::string& format_str);

}  // namespace rs::engine
