// TfrxBiffConverter: turns a prepared export grid (TfrxIEMatrix) into one worksheet of a
// workbook: grid cells to sheet cells one to one, grid styles to cell formats, objects that span
// several cells to merged ranges, metafile pictures to PNG drawings, the grid's column and row
// edges to column widths and row heights, and the page's paper to margins and page setup.
//
// The converter reads the grid and fills its own sheet; the workbook it adds strings, fonts,
// formats and pictures to is shared and locked, so converters of several pages may run at once
// (one grid and one converter per thread).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/expr/format_settings.h"
#include "engine/model/report_page.h"

namespace rs {
class FontService;
}

namespace rs::engine {
class TfrxIEMatrix;
struct TfrxIEMObject;
}

namespace rs::xls {

class TBiffSheet;
class TBiffWorkbook;

// The paper of the page a sheet comes from (millimetres).
struct TfrxPageInfo {
  double PaperWidth = 210, PaperHeight = 297;
  double LeftMargin = 10, RightMargin = 10, TopMargin = 10, BottomMargin = 10;
  engine::TfrxPrinterOrientation Orientation = engine::TfrxPrinterOrientation::poPortrait;
  int PageCount = 1;  // copies
  int PaperSize = 9;  // the platform's paper code
  std::string Name;   // sheet name; "Page <PageId>" when empty
};

struct TfrxBiffPoint {
  int X = 0, Y = 0;
};

// Everything the converter needs for one sheet.
struct TfrxBiffPageOptions {
  engine::TfrxIEMatrix* Matrix = nullptr;
  TBiffWorkbook* WorkBook = nullptr;
  TfrxPageInfo Page;
  int PageId = 0;         // page index or chunk number: sheet name, first page break index
  TfrxBiffPoint Source;   // first grid column and row
  TfrxBiffPoint Dest;     // first sheet column and row
  TfrxBiffPoint Size;     // columns and rows; 0: as many as fit
  std::optional<std::vector<int>> Images;  // object ids that may carry pictures; none: all
  bool Surr = false;      // one empty row and column before the data
  bool Pictures = true;
  bool PageBreaks = false;
  bool FitPages = false;
  double TSW = 0, ZCW = 0;  // widths of three blanks and of "0" in the workbook's first font (pixels)
  bool GridLines = true;
  double RHScale = 1;
  bool Formulas = true;
  engine::FormatSettings Locale;  // separators and currency for numbers read back from texts
  FontService* Fonts = nullptr;   // pictures are drawn with these (thread-safe); the process-wide ones when null
};

// The platform paper code for a paper size in millimetres (9, A4, for sizes it does not know).
int PaperCodeFor(double width_mm, double height_mm);

class TfrxBiffConverter {
 public:
  explicit TfrxBiffConverter(TfrxBiffPageOptions options) : Options(std::move(options)) {}
  TfrxBiffPageOptions Options;

  // A sheet of the workbook (not yet added to it) filled from the grid window, at most
  // biff_max_row + 1 rows and 255 columns.
  std::unique_ptr<TBiffSheet> GetSheet(int biff_max_row);

  // All sheets the grid needs: the window above and, for a grid wider than 255 columns or
  // longer than biff_max_row + 1 rows (Size 0), the sheets that continue it to the right and
  // below, named like the first with " (2)", " (3)", ... by the workbook.
  std::vector<std::unique_ptr<TBiffSheet>> GetSheets(int biff_max_row);
};

}  // namespace rs::xls
