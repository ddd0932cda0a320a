/*
 * Builds the in-memory model of one worksheet. Cells are grouped into rows held in a map keyed by
 * row number, so rows come out in ascending order however they were added. Each row tracks its
 * first and last used column as cells arrive, and Bounds folds those into the sheet's extent.
 * Merges, column infos, page breaks and drawing shapes are kept in plain lists for Flush to emit.
 */
#include "exports/xls/biff_sheet.h"

#include <algorithm>
#include <stdexcept>

namespace rs::xls {

TBiffRow& TBiffSheet::Row(int row) {
  if (row < 0 || row >= kMaxRows) throw std::out_of_range("row " + std::to_string(row) + " is outside the sheet");
  // try_emplace makes the row only when it is absent, and the number is stored only then, so an
  // existing row keeps its height and other settings.
  auto [it, added] = rows_.try_emplace(row);
  if (added) it->second.Row = row;
  return it->second;
}

void TBiffSheet::AddCell(TBiffCell cell) {
  if (cell.Col < 0 || cell.Col >= kMaxColumns)
    throw std::out_of_range("column " + std::to_string(cell.Col) + " is outside the sheet");
  TBiffRow& row = Row(cell.Row);
  // FirstCol starts at -1, meaning no cell yet; cells added at columns 5 then 2 leave FirstCol 2
  // and LastCol 5.
  if (row.FirstCol < 0 || cell.Col < row.FirstCol) row.FirstCol = cell.Col;
  if (cell.Col > row.LastCol) row.LastCol = cell.Col;
  if (cell.Kind == TBiffCellKind::kText) ++str_count_;
  row.Cells.push_back(std::move(cell));
}

void TBiffSheet::MergeCells(const TBiffRange& range) {
  if (range.LastRow < range.FirstRow || range.LastCol < range.FirstCol)
    throw std::logic_error("merged range ends before it starts");
  TBiffRange r = range;
  r.FirstRow = std::max(r.FirstRow, 0);
  r.FirstCol = std::max(r.FirstCol, 0);
  r.LastRow = std::min(r.LastRow, kMaxRows - 1);
  r.LastCol = std::min(r.LastCol, kMaxColumns - 1);
  // A range wholly outside the sheet clips to an inverted one and is dropped here; for example,
  // rows 70000 to 70010 clip to a last row below the first.
  if (r.LastRow < r.FirstRow || r.LastCol < r.FirstCol) return;
  if (r.FirstRow == r.LastRow && r.FirstCol == r.LastCol) return;
  merged_.push_back(r);
}

void TBiffSheet::AddColInfo(const TBiffColInfo& info) { cols_.push_back(info); }

void TBiffSheet::SetRowHeight(int row, int height) { Row(row).Height = height; }

bool TBiffSheet::HasCells(int row) const {
  auto it = rows_.find(row);
  return it != rows_.end() && !it->second.Cells.empty();
}

TEscherShape& TBiffSheet::AddDrawing() {
  if (!drawing_) drawing_ = std::make_unique<TEscherGroup>();
  return drawing_->Shapes.emplace_back();
}

void TBiffSheet::AddPageBreak(int row) { page_breaks_.push_back(row); }

TBiffBounds TBiffSheet::Bounds() const {
  TBiffBounds b;
  for (const auto& [number, row] : rows_) {
    if (b.FR < 0) b.FR = number;
    b.LR = number;
    // A row made only by SetRowHeight widens the row span but not the column span, since its
    // FirstCol stays -1.
    if (row.Cells.empty()) continue;
    if (b.FC < 0 || row.FirstCol < b.FC) b.FC = row.FirstCol;
    b.LC = std::max(b.LC, row.LastCol);
  }
  return b;
}

}  // namespace rs::xls
