/*
 * Converts the cells that PlaceCrossTile puts in one tile into memo views. Each memo's position is
 * the tile origin plus the cell's offset, and its style comes from the cross view: values use the
 * body font, headers the header font, and totals get their own colour. The caller owns the
 * returned memos.
 */
#include "engine/crosstab/cross_tab_cells.h"

namespace rs::engine {

std::vector<std::unique_ptr<TfrxMemoView>> CrossTileMemos(const TfrxCustomCrossView& view, const CrossTabGrid& grid,
                                                          const CrossTabTile& tile, double left, double top) {
  std::vector<std::unique_ptr<TfrxMemoView>> memos;
  for (const PlacedCrossCell& placed : PlaceCrossTile(grid, tile)) {
    const CrossTabCell& cell = *placed.cell;
    auto memo = std::make_unique<TfrxMemoView>();
    memo->Name = view.Name;
    memo->Left = left + placed.left;
    memo->Top = top + placed.top;
    memo->Width = placed.width;
    memo->Height = placed.height;
    memo->Text = cell.text;
    memo->AllowExpressions = false;  // the text is final: brackets in data stay as they are
    memo->WordWrap = false;
    memo->GapX = view.GapX;
    memo->GapY = view.GapY;
    memo->VAlign = TfrxVAlign::vaCenter;
    const bool value = cell.kind == CrossCellKind::Value;
    // Values are right-aligned and column headers centred; row headers and corner cells are
    // left-aligned.
    memo->HAlign = value ? TfrxHAlign::haRight : cell.kind == CrossCellKind::ColumnHeader ? TfrxHAlign::haCenter
                                                                                          : TfrxHAlign::haLeft;
    memo->Font = value ? view.Font : view.HeaderFont;
    // Only total values turn bold; header cells of totals keep the header font and colour.
    if (value && cell.total) memo->Font.Style |= fsBold;
    memo->Color = !value ? view.HeaderColor : cell.total ? view.TotalColor : view.CellColor;
    if (view.ShowBorder) {
      memo->Frame.Typ = ftLeft | ftRight | ftTop | ftBottom;
      memo->Frame.Color = view.BorderColor;
      // The frame colour is also set on each of the four lines, not only on the frame.
      for (TfrxFrameLine* line : {&memo->Frame.LeftLine, &memo->Frame.TopLine, &memo->Frame.RightLine, &memo->Frame.BottomLine})
        line->Color = view.BorderColor;
    }
    memos.push_back(std::move(memo));
  }
  return memos;
}

}  // namespace rs::engine
