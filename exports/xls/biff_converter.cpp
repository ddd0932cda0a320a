/*
 * Fills one worksheet from a window of the export grid, and splits a large grid into several such
 * windows. GetSheet clamps the options' source, destination and size to the grid and to the sheet
 * limits, then hands them to a SheetFiller. Its methods run in order: Cells, ColumnWidths,
 * RowHeights, then Pictures when enabled. That order matters because RowHeights adds blank cells
 * only to rows that Cells left empty. Cells turns grid objects into formula, rich-text, number or
 * text cells and uses each object's Counter to merge its span once. GetSheets steps through the
 * grid one window at a time, rewrites the converter's Options for each sheet and restores them at
 * the end.
 */
#include "exports/xls/biff_converter.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/layout/html_tags.h"
#include "exports/matrix/ie_matrix.h"
#include "exports/xls/biff_cell_format.h"
#include "exports/xls/biff_cell_values.h"
#include "exports/xls/biff_formula.h"
#include "exports/xls/biff_sheet.h"
#include "exports/xls/biff_workbook.h"
#include "platform/canvas/emf_player.h"
#include "platform/canvas/raster_canvas.h"
#include "platform/fonts/font_service.h"
#include "platform/fonts/utf8.h"
#include "platform/image/encoders.h"

namespace rs::xls {
namespace {

using engine::TfrxIEMObject;

// GetSheet clamps window widths to this, and ColumnWidths stops at it.
constexpr int kMaxSheetColumns = kMaxColumns - 1;  // columns 0-254 take data and widths
constexpr double kFallbackDigitWidth = 9;          // "0" in 12-point Arial at 96 dpi

// One known paper: its code, short side and long side in millimetres.
struct PaperSize {
  int code;
  double width, height;
};
// PaperCodeFor searches this table, matching either orientation within 1 mm.
constexpr PaperSize kPapers[] = {
    {1, 215.9, 279.4}, {3, 279.4, 431.8}, {5, 215.9, 355.6}, {7, 184.15, 266.7}, {8, 297, 420},
    {9, 210, 297},     {11, 148, 210},    {12, 257, 364},    {13, 182, 257},     {27, 110, 220}, {28, 162, 229},
};

// The text of an object: its lines joined by line feeds, carriage returns dropped.
std::string MemoText(const TfrxIEMObject& obj) {
  std::string text;
  for (size_t i = 0; i < obj.Memo.size(); ++i) {
    if (i) text += '\n';
    text += obj.Memo[i];
  }
  // Carriage returns go only after joining, so CR LF lines end up as single line feeds: lines
  // "a\r" and "b" give "a\nb".
  std::erase(text, '\r');
  return text;
}

// A metafile drawn over white at its own size, as PNG; empty for a picture of no size or one that
// does not play.
std::string MetafileToPng(const std::string& emf, FontService& fonts) {
  try {
    EmfPlayer player(emf);
    const RectF frame = player.FramePixels();
    // The frame is rounded to whole pixels, so a 99.6 x 0.4 frame gives 100 x 0, which the next
    // check rejects.
    const int w = static_cast<int>(std::lround(frame.Width())), h = static_cast<int>(std::lround(frame.Height()));
    if (w <= 0 || h <= 0) return {};
    RasterCanvas canvas(fonts, w, h, kWhite);
    // The whole picture is played into the full canvas, so it is drawn at its frame size.
    player.Play(canvas, RectF{0, 0, static_cast<double>(w), static_cast<double>(h)});
    return EncodePng(canvas.ToImage());
  } catch (const std::exception&) {
    return {};  // a picture that cannot be drawn is left out, as the grid leaves out failed drawings
  }
}

class SheetFiller {
 public:
  // The styles are built for the grid's style count, and the formula compiler gets the workbook so
  // it can resolve references to other sheets.
  SheetFiller(const TfrxBiffPageOptions& o, TBiffSheet& sheet, int size_x, int size_y)
      : o_(o), m_(*o.Matrix), wb_(*o.WorkBook), sheet_(sheet), size_x_(size_x), size_y_(size_y),
        styles_(wb_, m_.GetStylesCount(), o.TSW, o.Locale), formulas_(o.WorkBook) {}

  // Walks the window row by row and column by column. With page breaks on, page_index points at
  // the next grid break, and a sheet break goes before the first row whose top lies below that
  // break.
  void Cells() {
    int page_index = o_.PageId;
    if (o_.PageBreaks && o_.Source.Y > 0) {
      // A window that continues a sheet skips the breaks that lie above it.
      while (page_index <= 1024 && m_.GetPageBreak(page_index) < m_.GetCellYPos(o_.Source.Y)) ++page_index;
    }
    for (int g = 0; g < size_y_; ++g) {
      const int sy = o_.Source.Y + g, row = o_.Dest.Y + g;
      // Example: with a break at y 500 and rows starting at 480 and 510, a sheet break goes before
      // the 510 row, and page_index moves on so the same break is not added again.
      if (o_.PageBreaks && page_index <= 1024 && m_.GetPageBreak(page_index) < m_.GetCellYPos(sy)) {
        sheet_.AddPageBreak(row);
        ++page_index;
      }
      for (int c = 0; c < size_x_; ++c) {
        const int id = m_.GetCell(o_.Source.X + c, sy);
        // A negative id marks a grid cell with no object.
        if (id < 0) continue;
        TfrxIEMObject* obj = m_.GetObjectById(id);
        if (!obj) continue;
        // Counter is only ever incremented here. The first cell met for an object gets its content
        // and merges its span; every later cell gets only the object's format, because MakeCell
        // returns early once Counter reaches 2.
        ++obj->Counter;
        sheet_.AddCell(MakeCell(*obj, row, o_.Dest.X + c));
        if (obj->Counter == 1) Merge(id);
      }
    }
  }

  void ColumnWidths() {
    std::vector<double> widths;
    double total = 0;
    for (int c = 0; c < size_x_; ++c) {
      // Each column width is the gap between neighbouring grid X edges, rounded to whole pixels.
      const double w = std::nearbyint(m_.GetCellXPos(o_.Source.X + c + 1) - m_.GetCellXPos(o_.Source.X + c));
      widths.push_back(w);
      total += w;
    }
    double f = 1;
    if (o_.FitPages) {
      // This is the total pixel width plus one pixel per column, converted at 96 dpi to
      // millimetres. For example, 10 columns of 750 px in all give 760 / 96 * 25.4 ≈ 201 mm.
      // Against a 190 mm printable width that makes f ≈ 0.945. The min caps f at 1, so columns
      // only ever shrink.
      const double divisor = (size_x_ + total) / 96 * 25.4;
      if (divisor > 0)
        f = std::min(1.0, (o_.Page.PaperWidth - o_.Page.LeftMargin - o_.Page.RightMargin) / divisor);
    }
    const double digit = o_.ZCW > 0 ? o_.ZCW : kFallbackDigitWidth;
    for (int c = 0; c < size_x_; ++c) {
      const int col = o_.Dest.X + c;
      // Columns past the last one that takes widths are left at the sheet's default.
      if (col >= kMaxSheetColumns) break;
      TBiffColInfo info;
      info.First = info.Last = col;
      info.XF = 15;
      // Widths are stored in 1/256 of the digit width. A 64 px column with a 9 px digit and f = 1
      // gives 64 * 256 / 9 ≈ 1820.
      info.Width = std::max(0, static_cast<int>(std::lround(f * widths[static_cast<size_t>(c)] * 256 / digit)));
      sheet_.AddColInfo(info);
    }
  }

  void RowHeights() {
    std::vector<double> heights;
    double total = 0;
    for (int g = 0; g < size_y_; ++g) {
      // Row heights come from the grid's Y edges in the same way as the column widths.
      const double h = std::nearbyint(m_.GetCellYPos(o_.Source.Y + g + 1) - m_.GetCellYPos(o_.Source.Y + g));
      heights.push_back(h);
      total += h;
    }
    double r = 1;
    // Rows shrink to fit only without page breaks; with breaks on, the paper height does not limit
    // them.
    if (o_.FitPages && !o_.PageBreaks) {
      // This is the total height plus 2, plus one pixel per row, converted at 96 dpi to
      // millimetres.
      const double divisor = (total + 2 + size_y_) / 96 * 25.4;
      r = divisor > 0 ? std::min(1.0, (o_.Page.PaperHeight - o_.Page.TopMargin - o_.Page.BottomMargin) / divisor) : 0;
    }
    for (int g = 0; g < size_y_; ++g) {
      const int row = o_.Dest.Y + g;
      if (row > kMaxRows - 2) break;
      // 15 twips per pixel. A 20 px row with r = 1 and RHScale 1 gives 300 twips.
      const int twips = std::max(0, static_cast<int>(std::lround(15 * heights[static_cast<size_t>(g)] * r * o_.RHScale)));
      sheet_.SetRowHeight(row, twips);
      // A row without cells gets an empty one, so that readers keep its height.
      if (!sheet_.HasCells(row)) sheet_.AddCell(TBiffCell::Blank(row, 0));
    }
  }

  void Pictures() {
    std::vector<int> all;
    // Without an explicit id list, every object in the grid is a candidate.
    if (!o_.Images) {
      for (int id = 0; id < m_.GetObjectsCount(); ++id) all.push_back(id);
    }
    const std::vector<int>& ids = o_.Images ? *o_.Images : all;
    std::map<int, std::string> pngs;  // by picture cache index: equal pictures are drawn once
    for (int id : ids) {
      TfrxIEMObject* obj = m_.GetObjectById(id);
      if (!obj || !obj->IsMetaFile || !obj->HasPicture()) continue;
      int x = 0, y = 0, dx = 0, dy = 0;
      m_.GetObjectPos(id, x, y, dx, dy);
      // Only pictures with a positive size that lie wholly inside the window are drawn. An object
      // that crosses the window's edge is left out.
      if (dx <= 0 || dy <= 0 || x < o_.Source.X || y < o_.Source.Y || x + dx > o_.Source.X + size_x_ ||
          y + dy > o_.Source.Y + size_y_)
        continue;
      auto it = pngs.find(obj->ImageIndex);
      // A negative ImageIndex is never served from the cache, so such a picture is drawn again
      // each time and overwrites the entry for that index.
      if (it == pngs.end() || obj->ImageIndex < 0) {
        const std::string* emf = obj->GetMetafile();
        it = pngs.insert_or_assign(obj->ImageIndex, emf ? MetafileToPng(*emf, o_.Fonts ? *o_.Fonts : FontService::Shared())
                                                         : std::string())
                 .first;
      }
      // A picture that failed to draw is cached as empty, so later objects with the same index
      // skip it too.
      if (it->second.empty()) continue;
      // Grid position becomes sheet position by the same offset that maps Source onto Dest.
      const int col = o_.Dest.X + x - o_.Source.X, row = o_.Dest.Y + y - o_.Source.Y;
      TEscherShape& shape = sheet_.AddDrawing();
      shape.Picture = wb_.AddBitmap(6, it->second);
      shape.Col1 = static_cast<std::uint16_t>(col);
      shape.Row1 = static_cast<std::uint16_t>(row);
      // The bottom-right anchor is clamped to the sheet's last column and row.
      shape.Col2 = static_cast<std::uint16_t>(std::min(col + dx, kMaxColumns - 1));
      shape.Row2 = static_cast<std::uint16_t>(std::min(row + dy, kMaxRows - 1));
    }
  }

 private:
  // The object's span on the sheet, cut to the window this sheet shows.
  void Merge(int id) {
    // The defaults of 1 x 1 stand if GetObjectPos leaves dx and dy unchanged.
    int x = 0, y = 0, dx = 1, dy = 1;
    m_.GetObjectPos(id, x, y, dx, dy);
    // A single-cell object needs no merged range.
    if (dx <= 1 && dy <= 1) return;
    TBiffRange r;
    // Each edge is clamped to the window. Example: an object at grid column 3, 4 wide, with
    // Source.X 5 and Dest.X 0 gives columns max(-2, 0) = 0 to min(1, size_x_ - 1), so just the two
    // visible columns.
    r.FirstCol = std::max(o_.Dest.X + x - o_.Source.X, o_.Dest.X);
    r.FirstRow = std::max(o_.Dest.Y + y - o_.Source.Y, o_.Dest.Y);
    r.LastCol = std::min(o_.Dest.X + x - o_.Source.X + dx - 1, o_.Dest.X + size_x_ - 1);
    r.LastRow = std::min(o_.Dest.Y + y - o_.Source.Y + dy - 1, o_.Dest.Y + size_y_ - 1);
    if (r.LastCol < r.FirstCol || r.LastRow < r.FirstRow) return;
    sheet_.MergeCells(r);
  }

  TBiffCell MakeCell(TfrxIEMObject& obj, int row, int col) {
    TBiffCell cell;
    cell.Row = row;
    cell.Col = col;
    // The format is computed for every cell an object covers, so merged cells keep borders and
    // fill.
    cell.XF = static_cast<std::uint16_t>(styles_.Get(obj.Style, obj.StyleIndex, !obj.HasPicture(), obj.RTL));
    if (obj.Counter >= 2) return cell;
    const std::string text = MemoText(obj);
    // When compiling fails, the cell keeps the whole text, leading "=" included.
    if (o_.Formulas && !text.empty() && text.front() == '=') {
      try {
        cell.Tokens = formulas_.Compile(std::string_view(text).substr(1));
        cell.Kind = TBiffCellKind::kFormula;
        return cell;
      } catch (const TBiffFormulaError&) {
        return TextCell(cell, text);
      }
    }
    if (obj.HTMLTags && obj.Style) return RichCell(cell, obj, text);
    if (obj.Style && !text.empty()) {
      std::optional<double> value;
      // Texts with numeric or date formats are read back into numbers, so the sheet holds values.
      // A text that does not parse falls through to a plain text cell.
      if (obj.Style->DisplayFormat.Kind == engine::TfrxFormatKind::fkNumeric)
        value = NumberFromText(text, obj.Style->DisplayFormat.DecimalSeparator, o_.Locale);
      else if (obj.Style->DisplayFormat.Kind == engine::TfrxFormatKind::fkDateTime)
        value = DateFromText(text, obj.Style->DisplayFormat.FormatStr);
      if (value) {
        cell.Kind = TBiffCellKind::kNumber;
        cell.Number = *value;
        return cell;
      }
    }
    return TextCell(cell, text);
  }

  TBiffCell TextCell(TBiffCell cell, const std::string& text) {
    // Empty text leaves the cell with its format only.
    if (text.empty()) return cell;
    cell.Kind = TBiffCellKind::kText;
    cell.Sst = wb_.AddString(text);
    return cell;
  }

  // Text with formatting tags: one run per stretch of equal style, each with its own font.
  TBiffCell RichCell(TBiffCell cell, const TfrxIEMObject& obj, const std::string& text) {
    const engine::TfrxIEMStyle& style = *obj.Style;
    engine::HtmlStyle base;
    // The base style carries the object's font flags, so untagged text keeps its bold, italic and
    // other styles.
    base.bold = style.Font.Style & engine::fsBold;
    base.italic = style.Font.Style & engine::fsItalic;
    base.underline = style.Font.Style & engine::fsUnderline;
    base.strikeout = style.Font.Style & engine::fsStrikeOut;
    TBiffUCS s;
    for (const engine::HtmlRun& run : engine::ExpandHtmlTags(text, base)) {
      engine::TfrxFont font = style.Font;
      // Each run's style replaces the font's style bits entirely, and its colour replaces the font
      // colour only when a tag set one.
      font.Style = (run.style.bold ? engine::fsBold : 0) | (run.style.italic ? engine::fsItalic : 0) |
                   (run.style.underline ? engine::fsUnderline : 0) | (run.style.strikeout ? engine::fsStrikeOut : 0);
      if (run.style.has_color) font.Color = run.style.color;
      const std::u16string chars = Utf8ToUtf16(run.text);
      // Empty runs are skipped so that no two runs start at the same offset.
      if (chars.empty()) continue;
      const int index = wb_.AddFont(MakeBiffFont(wb_, font, style.Charset, run.style.script));
      // Run offsets are 16-bit. A run starting past 0xFFFF is not recorded, so its text continues
      // in the previous run's font.
      if (s.Data.size() <= 0xFFFF) s.Runs.push_back({static_cast<std::uint16_t>(s.Data.size()), static_cast<std::uint16_t>(index)});
      s.Data += chars;
    }
    if (s.Data.empty()) return cell;
    cell.Kind = TBiffCellKind::kText;
    cell.Sst = wb_.AddString(std::move(s));
    return cell;
  }

  const TfrxBiffPageOptions& o_;
  engine::TfrxIEMatrix& m_;
  TBiffWorkbook& wb_;
  TBiffSheet& sheet_;
  int size_x_, size_y_;
  TfrxBiffStyles styles_;
  TBiffFormulaCompiler formulas_;
};

}  // namespace

int PaperCodeFor(double width_mm, double height_mm) {
  // Sides are sorted first, so 297 x 210 and 210 x 297 both match code 9. A size that matches
  // nothing also gives 9.
  const double w = std::min(width_mm, height_mm), h = std::max(width_mm, height_mm);
  for (const PaperSize& p : kPapers)
    if (std::fabs(p.width - w) <= 1 && std::fabs(p.height - h) <= 1) return p.code;
  return 9;
}

std::unique_ptr<TBiffSheet> TfrxBiffConverter::GetSheet(int biff_max_row) {
  TfrxBiffPageOptions& o = Options;
  engine::TfrxIEMatrix& m = *o.Matrix;
  auto sheet = std::make_unique<TBiffSheet>(*o.WorkBook);
  sheet->Name = o.Page.Name.empty() ? "Page " + std::to_string(o.PageId) : o.Page.Name;
  if (!o.GridLines) sheet->View.Options &= static_cast<std::uint16_t>(~kWindow2GridLines);
  // Millimetre margins become inches.
  sheet->Margin = {o.Page.LeftMargin / 25.4, o.Page.TopMargin / 25.4, o.Page.RightMargin / 25.4, o.Page.BottomMargin / 25.4};
  sheet->PageSetup.Orient = o.Page.Orientation == engine::TfrxPrinterOrientation::poLandscape ? 0 : 1;
  // Codes outside 1 to 117 fall back to 9.
  sheet->PageSetup.Size = o.Page.PaperSize <= 0 || o.Page.PaperSize >= 118 ? 9 : o.Page.PaperSize;
  sheet->PageSetup.Copies = std::max(1, o.Page.PageCount);

  // Negative positions are clamped to 0 in Options itself, so the filler sees the clamped values.
  o.Source.X = std::max(o.Source.X, 0);
  o.Source.Y = std::max(o.Source.Y, 0);
  o.Dest.X = std::max(o.Dest.X, 0);
  o.Dest.Y = std::max(o.Dest.Y, 0);
  // The surrounding empty row and column shift the data by one.
  if (o.Surr) {
    ++o.Dest.X;
    ++o.Dest.Y;
  }
  const int max_rows = std::min(biff_max_row + 1, kMaxRows - 1);
  int size_x = o.Size.X == 0 ? kMaxSheetColumns : o.Size.X;
  int size_y = o.Size.Y == 0 ? max_rows : o.Size.Y;
  // The grid has one more edge than it has cells, hence Width() - 1. Example: Size.X 0, Width()
  // 301, Source.X 0 and Dest.X 1 give min(254, 300, 253) = 253 columns.
  size_x = std::max(0, std::min({size_x, m.Width() - 1 - o.Source.X, kMaxSheetColumns - o.Dest.X}));
  size_y = std::max(0, std::min({size_y, m.Height() - 1 - o.Source.Y, max_rows - o.Dest.Y}));

  SheetFiller filler(o, *sheet, size_x, size_y);
  filler.Cells();
  // This must run after Cells, because RowHeights pads only the rows that Cells left empty.
  filler.ColumnWidths();
  filler.RowHeights();
  if (o.Pictures) filler.Pictures();
  return sheet;
}

std::vector<std::unique_ptr<TBiffSheet>> TfrxBiffConverter::GetSheets(int biff_max_row) {
  std::vector<std::unique_ptr<TBiffSheet>> sheets;
  const TfrxBiffPageOptions start = Options;
  // These are the rows and columns left for data once the destination offset and the surrounding
  // row or column are taken.
  const int max_rows = std::min(biff_max_row + 1, kMaxRows - 1) - start.Dest.Y - (start.Surr ? 1 : 0);
  const int max_cols = kMaxSheetColumns - start.Dest.X - (start.Surr ? 1 : 0);
  const int grid_cols = start.Matrix->Width() - 1, grid_rows = start.Matrix->Height() - 1;
  const int row_step = start.Size.Y > 0 ? start.Size.Y : std::max(max_rows, 1);
  const int col_step = start.Size.X > 0 ? start.Size.X : std::max(max_cols, 1);
  // The outer loop steps over row bands and the inner loop over column bands. A nonzero Size along
  // an axis makes that loop run once.
  int y = std::max(start.Source.Y, 0);
  do {
    int x = std::max(start.Source.X, 0);
    do {
      Options = start;
      Options.Source = {x, y};
      Options.Size = {col_step, row_step};
      sheets.push_back(GetSheet(biff_max_row));
      x += col_step;
    } while (start.Size.X == 0 && x < grid_cols);
    y += row_step;
  } while (start.Size.Y == 0 && y < grid_rows);
  // Options is restored so the converter ends as it started.
  Options = start;
  return sheets;
}

}  // namespace rs::xls
