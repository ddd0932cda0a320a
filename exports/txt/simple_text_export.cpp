/*
 * Writes each report page as plain text in a chosen code page. Start picks the code page, opens
 * the output and configures an export matrix. For each page, StartPage clears the matrix and
 * ExportObject adds views. FinishPage then estimates a character cell size in report units, places
 * every object's memo lines (and frames, if asked) into a TextGrid, and writes its rows. Finish
 * releases the matrix and closes only a stream the export opened itself. How many columns a
 * character takes depends on the code page, and the counts are cached in columns_.
 */
#include "exports/txt/simple_text_export.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <vector>

#include "engine/layout/utf8.h"
#include "engine/model/report.h"
#include "engine/rounding.h"
#include "exports/matrix/ie_matrix.h"
#include "exports/txt/text_grid.h"
#include "exports/txt/text_encoding.h"
#include "platform/code_page.h"
#include "platform/fonts/utf8.h"

namespace rs::engine {
namespace {

// This is the starting value of px_ and py_; any real estimate is smaller and replaces it.
constexpr double kNoEstimate = 65535;

// Clamping first keeps huge or infinite quotients within int range.
int Round(double v) {
  return RoundHalfEven(std::clamp(v, -1e9, 1e9));
}

// A placed text line: its characters and the columns each takes.
struct Glyphs {
  std::vector<char32_t> chars;
  std::vector<int> columns;
  int width = 0;
};

}  // namespace

TfrxSimpleTextExport::TfrxSimpleTextExport() {
  DefaultExt = ".txt";
  FilterDesc = "Text file (*.txt)|*.txt";
}

TfrxSimpleTextExport::~TfrxSimpleTextExport() = default;

bool TfrxSimpleTextExport::Start() {
  // Either a file name or a caller's stream is needed.
  if (FileName.empty() && !Stream) return false;
  code_page_ = OutputCodePage(OEMCodepage, OemCodePage, UTF8, AnsiCodePage);
  if (!IsCodePageAvailable(code_page_)) {
    HandleError(CodePageError(code_page_).what());
    return false;
  }
  // Cached widths belong to the previous code page.
  columns_.clear();
  if (Stream) {
    out_ = Stream;
    owns_out_ = false;
  } else {
    std::string name = FileName;
    // A bare file name goes under DefaultPath, with a slash added only when the path lacks one:
    // "out" and "a.txt" give "out/a.txt".
    if (!DefaultPath.empty() && name.find('/') == std::string::npos)
      name = DefaultPath + (DefaultPath.back() == '/' ? "" : "/") + name;
    try {
      out_ = OpenStream(name);
      owns_out_ = true;
    } catch (const std::exception&) {
      // A file that cannot be opened fails Start without reporting through HandleError.
      return false;
    }
  }
  const bool file_cache = UseFileCache || (Report && Report->EngineOptions.UseFileCache);
  matrix_ = std::make_unique<TfrxIEMatrix>(file_cache, Report ? Report->EngineOptions.TempDir : std::string());
  matrix_->Report = Pages();
  matrix_->Background = false;
  matrix_->BackgroundImage = false;
  matrix_->AreaFill = false;
  matrix_->Images = false;
  matrix_->Printable = ExportNotPrintable;
  matrix_->RichText = true;
  matrix_->PlainRich = true;
  matrix_->CropAreaFill = true;
  matrix_->DeleteHTMLTags = true;
  matrix_->WrapText = true;  // the lines as the page shows them
  matrix_->FramesOptimization = true;
  matrix_->Inaccuracy = 0.5;
  return true;
}

void TfrxSimpleTextExport::StartPage(const TfrxReportPage&, int) {
  matrix_->Clear();
  px_ = py_ = kNoEstimate;
}

void TfrxSimpleTextExport::ExportObject(const TfrxView& view) { matrix_->AddObject(view); }

// ASCII always takes one column, and UTF-8 output takes two for wide characters. Any other code
// page gives as many columns as bytes the character converts to, at least one, so a double-byte
// character takes two and the rows stay aligned.
int TfrxSimpleTextExport::Columns(char32_t c) {
  if (c < 0x80) return 1;
  if (code_page_ == kUtf8CodePage) return IsWideCodePoint(c) ? 2 : 1;
  auto [it, added] = columns_.try_emplace(c, 1);
  if (added) {
    std::string one;
    AppendUtf8(one, c);
    it->second = std::max<int>(1, static_cast<int>(Utf8ToCodePage(one, code_page_).size()));
  }
  return it->second;
}

int TfrxSimpleTextExport::LineColumns(const std::string& line) {
  int width = 0;
  for (size_t pos = 0; pos < line.size();) width += Columns(NextCodePoint(line, pos));
  return width;
}

// Report units per column: the narrowest any text needs for its longest line at about six units
// per character of 10 points; units per line: the tightest line pitch. Each is at least one unit,
// and estimates that are zero, negative or not finite count for nothing.
void TfrxSimpleTextExport::EstimateCellSize() {
  for (int id = 0; id < matrix_->GetObjectsCount(); ++id) {
    const TfrxIEMObject* obj = matrix_->GetObjectById(id);
    const double size = obj->Style ? obj->Style->Font.Size : 0;
    int longest = 0;
    for (const std::string& line : obj->Memo) longest = std::max(longest, LineColumns(line));
    double column = 1;
    // Example: Width 120, a longest line of 20 columns and font size 10 give 120 × 6 / 200 = 3.6
    // units per column. Height 30 with 3 lines gives 30 × 5 / 30 = 5 units per row.
    if (longest > 0) column = size > 0 ? obj->Width * 6 / (longest * size) : 0;
    if (std::isfinite(column) && column > 0) px_ = std::min(px_, std::max(column, 1.0));
    const size_t lines = obj->Memo.size();
    if (lines > 0 && size > 0) {
      const double line = obj->Height * 5 / (static_cast<double>(lines) * size);
      if (std::isfinite(line) && line > 0) py_ = std::min(py_, std::max(line, 1.0));
    }
  }
}

void TfrxSimpleTextExport::DrawObject(TextGrid& grid, const TfrxIEMObject& obj) {
  // Example: Left 36 with px_ 3.6 gives column 10; Width 36 gives 10 columns and so a field of 9.
  const int column = Round(obj.Left / px_), row = Round(obj.Top / py_);
  const int field = Round(obj.Width / px_) - 1;
  const TfrxHAlign align = obj.Style ? obj.Style->HAlign : TfrxHAlign::haLeft;
  for (size_t i = 0; i < obj.Memo.size(); ++i) {
    const int y = row + static_cast<int>(i);
    // Lines below the grid are dropped.
    if (y >= grid.Height()) break;
    Glyphs line;
    for (size_t pos = 0; pos < obj.Memo[i].size();) {
      const char32_t c = NextCodePoint(obj.Memo[i], pos);
      line.chars.push_back(c);
      line.columns.push_back(Columns(c));
      line.width += line.columns.back();
    }
    int left_pad = 0, right_pad = 0;
    // A line as wide as the field or wider gets no padding. Centring with field 9 and width 4
    // gives 2 blanks on the left and 3 on the right.
    if (line.width < field) {
      switch (align) {
        case TfrxHAlign::haRight: left_pad = field - line.width; break;
        case TfrxHAlign::haCenter:
          left_pad = field / 2 - line.width / 2;
          right_pad = field - line.width - left_pad;
          break;
        default: right_pad = field - line.width; break;
      }
    }
    int x = column;
    for (int k = 0; k < left_pad; ++k) grid.Put(y, x++, U' ');
    // Characters past the grid's right edge are cut off; a wide character passes its column count
    // to Put.
    for (size_t k = 0; k < line.chars.size() && x < grid.Width(); ++k) {
      grid.Put(y, x, line.chars[k], line.columns[k]);
      x += line.columns[k];
    }
    for (int k = 0; k < right_pad && x < grid.Width(); ++k) grid.Put(y, x++, U' ');
  }
  if (Frames) DrawFrame(grid, obj);
}

// The sides go just outside the text's cells: the left bar in column a - 1, the right bar in
// column a + w - 2, the top in row b - 1 and the bottom in row b + h - 1. Each horizontal line
// spans w columns from a - 1.
void TfrxSimpleTextExport::DrawFrame(TextGrid& grid, const TfrxIEMObject& obj) {
  if (!obj.Style) return;
  const int sides = obj.Style->FrameTyp;
  const int a = Round(obj.Left / px_), b = Round(obj.Top / py_);
  const int w = Round(obj.Width / px_), h = Round(obj.Height / py_);
  if (sides & ftLeft)
    for (int y = b; y < b + h && y < grid.Height(); ++y) grid.Put(y, a - 1, U'|');
  if (sides & ftRight)
    for (int y = b; y < b + h && y < grid.Height(); ++y) grid.Put(y, a + w - 2, U'|');
  if (sides & ftTop)
    for (int x = a - 1; x < a - 1 + w && x < grid.Width(); ++x) grid.Put(b - 1, x, U'-');
  if (sides & ftBottom)
    for (int x = a - 1; x < a - 1 + w && x < grid.Width(); ++x) grid.Put(b + h - 1, x, U'-');
}

void TfrxSimpleTextExport::FinishPage(const TfrxReportPage& page, int) {
  matrix_->Prepare();
  EstimateCellSize();
  // A missing or non-finite page size gives an empty grid.
  double columns = std::isfinite(page.Width) && page.Width > 0 ? page.Width / px_ : 0;
  double rows = std::isfinite(page.Height) && page.Height > 0 ? page.Height / py_ : 0;
  if (columns * rows > kMaxCells) {
    // An absurd paper size: coarser cells rather than a grid of gigabytes.
    const double grow = std::sqrt(columns * rows / kMaxCells);
    px_ *= grow, py_ *= grow;
    columns /= grow, rows /= grow;
  }
  TextGrid grid(Round(columns), Round(rows));

  // Objects are drawn in the order of the last grid cell each covers, as walking the grid and
  // drawing every cell's object would leave them.
  std::vector<long long> last_cell(matrix_->GetObjectsCount(), -1);
  // Cells are numbered row by row, so each id keeps the row-major index of its last cell; objects
  // that cover no cell are not drawn.
  for (int y = 0; y + 1 < matrix_->Height(); ++y)
    for (int x = 0; x < matrix_->Width(); ++x)
      if (const int id = matrix_->GetCell(x, y); id >= 0)
        last_cell[id] = static_cast<long long>(y) * matrix_->Width() + x;
  std::vector<int> order;
  for (int id = 0; id < static_cast<int>(last_cell.size()); ++id)
    if (last_cell[id] >= 0) order.push_back(id);
  // Each cell holds one id, so no two objects share a key and the order is fully determined.
  std::sort(order.begin(), order.end(), [&](int l, int r) { return last_cell[l] < last_cell[r]; });
  for (const int id : order) DrawObject(grid, *matrix_->GetObjectById(id));

  if (DeleteEmptyColumns) grid.DeleteEmptyColumns();
  std::string text;
  for (int y = 0; y < grid.Height(); ++y) {
    const std::string row = grid.RowText(y);
    // Blank rows are skipped unless EmptyLines is set.
    if (row.find_first_not_of(' ') == std::string::npos && !EmptyLines) continue;
    text += row;
    text += "\r\n";
  }
  // A form feed ends the page when PageBreaks is set.
  if (PageBreaks) text += '\f';
  *out_ << Utf8ToCodePage(text, code_page_);
}

void TfrxSimpleTextExport::Finish() {
  // A stream the caller passed in stays open.
  matrix_.reset();
  if (owns_out_ && out_) FreeStream(out_);
  out_ = nullptr;
  owns_out_ = false;
}

}  // namespace rs::engine
