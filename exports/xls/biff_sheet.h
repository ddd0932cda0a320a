// TBiffSheet: one worksheet of a workbook model: rows of cells, column widths, merged ranges,
// page breaks, drawings, margins, page setup and view. A sheet is filled by one thread; what it
// shares with other sheets (strings, fonts, formats, pictures) goes through its workbook.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "exports/xls/biff_records.h"
#include "exports/xls/escher_storage.h"

namespace rs::xls {

class TBiffStream;
class TBiffWorkbook;

enum class TBiffCellKind : std::uint8_t { kBlank, kText, kNumber, kFormula };

struct TBiffCell {
  int Row = 0;
  int Col = 0;
  std::uint16_t XF = 15;
  TBiffCellKind Kind = TBiffCellKind::kBlank;
  std::uint32_t Sst = 0;  // kText: shared string index
  double Number = 0;      // kNumber
  std::string Tokens;     // kFormula: the compiled token stream

  static TBiffCell Blank(int row, int col, std::uint16_t xf = 15) { return Make(row, col, xf, TBiffCellKind::kBlank); }
  static TBiffCell Text(int row, int col, std::uint16_t xf, std::uint32_t sst) {
    TBiffCell c = Make(row, col, xf, TBiffCellKind::kText);
    c.Sst = sst;
    return c;
  }
  static TBiffCell Num(int row, int col, std::uint16_t xf, double value) {
    TBiffCell c = Make(row, col, xf, TBiffCellKind::kNumber);
    c.Number = value;
    return c;
  }

 private:
  static TBiffCell Make(int row, int col, std::uint16_t xf, TBiffCellKind kind) {
    TBiffCell c;
    c.Row = row;
    c.Col = col;
    c.XF = xf;
    c.Kind = kind;
    return c;
  }
};

struct TBiffRow {
  int Row = 0;
  std::vector<TBiffCell> Cells;  // in the order added
  int FirstCol = -1, LastCol = -1;
  int Height = 0;                // twips; 0 or less: the default height
  std::uint8_t Outline = 0;
  std::uint16_t XF = 15;
  bool Hidden = false;
};

struct TBiffColInfo {
  int First = 0, Last = 0;
  std::uint16_t XF = 15;
  bool Hidden = false, Collapsed = false;
  std::uint8_t Outline = 0;
  int Width = 0;  // 1/256 of the width of the digit zero
};

// A merged range, inclusive.
struct TBiffRange {
  int FirstRow = 0, LastRow = 0, FirstCol = 0, LastCol = 0;
};

struct TBiffMargin {
  double Left = 0.75, Top = 1, Right = 0.75, Bottom = 1;  // inches
};

struct TBiffPageSetup {
  int Size = 9;   // paper code
  int Orient = 1; // 1 portrait, 0 landscape
  int Copies = 1;
  bool Colored = true;
  int Xdpi = 300, Ydpi = 300;
  bool PrintInRows = false, Draft = false, CellNotes = false, SheetNotes = false;
};

struct TBiffWindow2 {
  std::uint16_t Options = kWindow2Default;
  std::uint16_t TopRow = 0, LeftCol = 0;
  std::uint16_t GridCol = 64;
  std::uint16_t ZoomPreview = 0, ZoomNormal = 0;
};

// First and last row (with cells or a height) and column holding cells; -1 when none.
struct TBiffBounds {
  int FR = -1, LR = -1, FC = -1, LC = -1;
};

class TBiffSheet {
 public:
  explicit TBiffSheet(TBiffWorkbook& owner) : owner_(owner) {}
  TBiffSheet(const TBiffSheet&) = delete;
  TBiffSheet& operator=(const TBiffSheet&) = delete;

  TBiffWorkbook& Owner() const { return owner_; }

  std::string Name = "Sheet";  // UTF-8
  bool Visible = true;
  TBiffMargin Margin;
  TBiffPageSetup PageSetup;
  TBiffWindow2 View;

  // Adds a cell to its row (made on first use). Cells outside 65,536 rows and 256 columns raise
  // std::out_of_range. Text cells count for the shared string table's total.
  void AddCell(TBiffCell cell);
  // Merges the range, clipped to the sheet; a range of one cell, or one wholly outside, is
  // dropped. std::logic_error when the end lies before the start.
  void MergeCells(const TBiffRange& range);
  void AddColInfo(const TBiffColInfo& info);
  // Sets a row's height in twips, making the row when needed.
  void SetRowHeight(int row, int height);
  bool HasCells(int row) const;
  // A new picture frame of the sheet's drawing.
  TEscherShape& AddDrawing();
  void AddPageBreak(int row);

  TBiffBounds Bounds() const;
  int StrCount() const { return str_count_; }
  const std::map<int, TBiffRow>& Rows() const { return rows_; }
  const std::vector<TBiffRange>& MergedCells() const { return merged_; }
  const std::vector<TBiffColInfo>& ColInfos() const { return cols_; }
  const std::vector<int>& PageBreaks() const { return page_breaks_; }
  const TEscherGroup* Drawing() const { return drawing_.get(); }

  // Writes the worksheet substream, BOF to EOF. `drawing_id` numbers its drawing (from 1).
  void Flush(TBiffStream& out, std::uint32_t drawing_id) const;

 private:
  TBiffRow& Row(int row);

  TBiffWorkbook& owner_;
  std::map<int, TBiffRow> rows_;
  std::vector<TBiffColInfo> cols_;
  std::vector<TBiffRange> merged_;
  std::vector<int> page_breaks_;
  std::unique_ptr<TEscherGroup> drawing_;
  int str_count_ = 0;
};

}  // namespace rs::xls
