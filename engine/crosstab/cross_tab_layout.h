// Lays a cross-tab's numbers out as a grid of text cells (headers, values, totals) with column
// widths from the measured texts, and cuts a grid too large for a page into tiles: columns that
// do not fit go to the following tiles, rows that do not fit continue below, the headers repeated.
#pragma once

#include <string>
#include <vector>

#include "engine/crosstab/cross_tab_matrix.h"

namespace rs::engine {

class TextMeasurer;

enum class CrossCellKind { Corner, ColumnHeader, RowHeader, Value };

struct CrossTabCell {
  size_t row = 0, col = 0;  // grid position of the top left corner
  size_t row_span = 1, col_span = 1;
  std::string text;
  CrossCellKind kind = CrossCellKind::Value;
  bool total = false;  // the header of a total, or a value in a total row or column
};

// Grid rows [0, header_rows) hold the column headers, columns [0, header_cols) the row headers.
struct CrossTabGrid {
  size_t header_rows = 0, header_cols = 0;
  size_t col_group = 1;  // data columns per column header (the cells): kept together on a page
  std::vector<double> widths, heights;
  std::vector<CrossTabCell> cells;
  size_t Rows() const { return heights.size(); }
  size_t Cols() const { return widths.size(); }
};

// row_titles: the corner captions, one per row level; cell_titles: the captions of the cells
// when there are several (a header row of their own).
CrossTabGrid LayOutCrossTab(const CrossTabMatrix& matrix, const TfrxCustomCrossView& view,
                            const std::vector<std::string>& row_titles, const std::vector<std::string>& cell_titles,
                            const TextMeasurer& measurer);

// A part of the grid that goes on one page: data rows [row_begin, row_end) and data columns
// [col_begin, col_end) (grid indices), with the headers when they are shown there.
struct CrossTabTile {
  size_t row_begin = 0, row_end = 0, col_begin = 0, col_end = 0;
  bool column_headers = true, row_headers = true;
};

// Tiles in printing order: down the rows of the first columns, then the next columns. The first
// tile has first_height of room, the others height; each has width. Every tile holds at least
// one data row and column, even when they do not fit.
std::vector<CrossTabTile> TileCrossTab(const CrossTabGrid& grid, double width, double first_height, double height,
                                       bool repeat_headers);

struct PlacedCrossCell {
  double left = 0, top = 0, width = 0, height = 0;  // relative to the tile's top left corner
  const CrossTabCell* cell = nullptr;
};

std::vector<PlacedCrossCell> PlaceCrossTile(const CrossTabGrid& grid, const CrossTabTile& tile);
double TileHeight(const CrossTabGrid& grid, const CrossTabTile& tile);

}  // namespace rs::engine
