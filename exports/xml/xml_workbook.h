// Writing an Excel 2003 XML workbook (SpreadsheetML) from a prepared export grid that holds the
// pages of a report stacked one below the other.
//
// Rows: one <Row> per grid row, one <Cell> per grid column (ss:Index numbers them), a text object
// as one cell merged across what it spans; a picture is a cell without data. A page boundary
// becomes a row break of the worksheet; the empty rows above a page's first object are then left
// out. Worksheets: one for the whole report, or a new one where the report's
// page changes its name (by page, optionally keeping pages printed on the previous page), or every
// RowsCount rows. Sheet names are made valid and unique, as spreadsheet programs require.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "engine/expr/format_settings.h"
#include "engine/model/report_page.h"

namespace rs::engine {

class TfrxIEMatrix;

enum class TfrxSplitToSheet { ssNotSplit, ssRPages, ssPrintOnPrev, ssRowsCount };

// A report page stacked into the grid, in stacking order: what the worksheets need of it.
struct XmlSheetPage {
  std::string name;  // the report page's name
  bool print_on_previous = false;
  TfrxPrinterOrientation orientation = TfrxPrinterOrientation::poPortrait;
  double paper_width_mm = 210, paper_height_mm = 297;
  double left_mm = 0, top_mm = 0, right_mm = 0, bottom_mm = 0;
};

struct XmlWorkbookOptions {
  std::string title, author, creator;
  bool styles = true;       // <Styles> and ss:StyleID
  bool page_breaks = true;  // row breaks at page boundaries
  TfrxSplitToSheet split = TfrxSplitToSheet::ssNotSplit;
  int rows_count = 0;       // rows per worksheet with ssRowsCount
  FormatSettings locale;    // separators the report formatted its numbers with
};

// Writes the workbook for the prepared `matrix` (read, and its objects' Counter marked).
// `pages` describes the grid's pages in order. Raises std::ios_base::failure when `out` fails.
void WriteXmlWorkbook(TfrxIEMatrix& matrix, const std::vector<XmlSheetPage>& pages, const XmlWorkbookOptions& options,
                      std::ostream& out);

// The paper size number spreadsheet programs know for a paper of this size (either orientation),
// 0 for one they have no number for.
int XmlPaperSizeIndex(double width_mm, double height_mm);

}  // namespace rs::engine
