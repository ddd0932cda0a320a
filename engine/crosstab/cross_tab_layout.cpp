/*
 * Lays out a cross-tab matrix as a grid of lines and spanning cells, then cuts it into page tiles.
 * LayOutCrossTab builds the corner, column header, per-function caption, row header and value
 * cells, and sizes the columns by measured text. TileCrossTab cuts the grid into bands of columns
 * and then, within each band, into runs of rows. PlaceCrossTile and TileHeight turn a tile into
 * cell rectangles and a height. The first header_rows rows and header_cols columns of the grid
 * always hold headers.
 */
#include "engine/crosstab/cross_tab_layout.h"

#include <algorithm>
#include <cmath>

#include "engine/expr/formatting.h"
#include "engine/layout/text_measurer.h"
#include "engine/report_error.h"

namespace rs::engine {
namespace {

// Identifies the first `levels` values of a header path: neighbouring headers with the same
// prefix share one header cell at that level.
std::string PrefixKey(const std::vector<Value>& path, size_t levels) {
  std::string key;
  for (size_t i = 0; i < levels && i < path.size(); ++i) {
    // The kind digit keeps the number 1 and the text "1" apart, and the 0x1f separator keeps
    // "ab"+"c" apart from "a"+"bc".
    key += static_cast<char>('0' + static_cast<int>(path[i].kind()));
    key += path[i].AsText();
    key += '\x1f';
  }
  return key;
}

std::string HeaderText(const Value& v) { return ApplyDisplayFormat(TfrxDisplayFormat{}, v); }

// The header cells of one dimension along its own axis. `along` is the position of a header
// (a run of `per_header` grid lines), `across` the level. Returns cells with (along, across) in
// (row, col) order; the caller swaps them for the column dimension.
struct AxisCell {
  size_t along, across, along_span, across_span;
  std::string text;
  bool total;
};

std::vector<AxisCell> AxisCells(const std::vector<CrossTabHeader>& headers, size_t levels, size_t per_header,
                                const TfrxCustomCrossView& view) {
  std::vector<AxisCell> cells;
  for (size_t level = 0; level < levels; ++level) {
    size_t h = 0;
    while (h < headers.size()) {
      const CrossTabHeader& header = headers[h];
      const size_t prefix = header.path.size();
      // A subtotal with path [2023] still joins the 2023 run at level 0. Its caption starts at
      // level 1 and fills the remaining levels; a grand total (empty path) is captioned from level
      // 0.
      if (header.total && level >= prefix) {
        // A total's caption takes its own level and the levels inside it.
        if (level == prefix)
          cells.push_back({h * per_header, level, per_header, levels - level,
                           prefix == 0 ? view.GrandTotalText : view.TotalText, true});
        ++h;
        continue;
      }
      const std::string key = PrefixKey(header.path, level + 1);
      size_t end = h + 1;
      // A run stops at a total that is captioned at this level. For paths [A,x], [A,y], [A]
      // (subtotal), [B,x], level 0 gives A over three headers and then B.
      while (end < headers.size() && !(headers[end].total && level >= headers[end].path.size()) &&
             PrefixKey(headers[end].path, level + 1) == key)
        ++end;
      cells.push_back({h * per_header, level, (end - h) * per_header, 1, HeaderText(header.path[level]), false});
      h = end;
    }
  }
  return cells;
}

}  // namespace

CrossTabGrid LayOutCrossTab(const CrossTabMatrix& matrix, const TfrxCustomCrossView& view,
                            const std::vector<std::string>& row_titles, const std::vector<std::string>& cell_titles,
                            const TextMeasurer& measurer) {
  const CrossTabOptions& o = matrix.options();
  const size_t n_cells = o.functions.size();
  const auto rows = matrix.RowHeaders(view.ShowRowSubtotals, view.ShowRowTotal);
  const auto columns = matrix.ColumnHeaders(view.ShowColumnSubtotals, view.ShowColumnTotal);
  // Checked before any cell is built, so an oversized matrix fails early.
  if (rows.size() * columns.size() * n_cells > kCrossTabMaxCells)
    throw ReportError(std::to_string(rows.size()) + " rows by " + std::to_string(columns.size() * n_cells) +
                      " columns are more than the " + std::to_string(kCrossTabMaxCells) + " cells a cross-tab shows");
  CrossTabGrid g;
  g.header_cols = o.row_levels;
  // With several functions, an extra header row holds a caption for each function under every
  // column header.
  g.header_rows = o.column_levels + (n_cells > 1 ? 1 : 0);
  g.col_group = n_cells;
  g.widths.assign(g.header_cols + columns.size() * n_cells, 0);
  g.heights.assign(g.header_rows + rows.size(), 0);

  for (size_t j = 0; j < g.header_cols; ++j)
    g.cells.push_back({0, j, g.header_rows, 1, j < row_titles.size() ? row_titles[j] : "", CrossCellKind::Corner, false});
  for (const AxisCell& a : AxisCells(columns, o.column_levels, n_cells, view))
    g.cells.push_back({a.across, g.header_cols + a.along, a.across_span, a.along_span, a.text, CrossCellKind::ColumnHeader, a.total});
  if (n_cells > 1)
    for (size_t c = 0; c < columns.size(); ++c)
      for (size_t k = 0; k < n_cells; ++k)
        g.cells.push_back({o.column_levels, g.header_cols + c * n_cells + k, 1, 1,
                           k < cell_titles.size() ? cell_titles[k] : "", CrossCellKind::ColumnHeader, columns[c].total});
  for (const AxisCell& a : AxisCells(rows, o.row_levels, 1, view))
    g.cells.push_back({g.header_rows + a.along, a.across, a.along_span, a.across_span, a.text, CrossCellKind::RowHeader, a.total});
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < columns.size(); ++c)
      for (size_t k = 0; k < n_cells; ++k) {
        const Value v = matrix.CellValue(rows[r], columns[c], k);
        // Null values print as empty cells.
        g.cells.push_back({g.header_rows + r, g.header_cols + c * n_cells + k, 1, 1,
                           v.IsNull() ? std::string() : ApplyDisplayFormat(view.CellFormat, v), CrossCellKind::Value,
                           rows[r].total || columns[c].total});
      }

  // Widths: the widest text of each column, within the view's limits; a caption over several
  // columns widens the last of them when they are too narrow together.
  TfrxFont bold = view.Font;
  bold.Style |= fsBold;
  auto width_of = [&](const CrossTabCell& c) {
    const TfrxFont& font = c.kind == CrossCellKind::Value ? (c.total ? bold : view.Font) : view.HeaderFont;
    // The upper bound is max(Min, Max) because std::clamp needs lo <= hi, which a MaxCellWidth of
    // 0 or below MinCellWidth would break.
    return std::clamp(measurer.TextWidth(font, c.text) + 2 * view.GapX + 1, view.MinCellWidth,
                      std::max(view.MinCellWidth, view.MaxCellWidth));
  };
  for (const CrossTabCell& c : g.cells)
    if (c.col_span == 1) g.widths[c.col] = std::max(g.widths[c.col], width_of(c));
  for (double& w : g.widths) w = std::max({w, view.MinCellWidth, 1.0});
  for (const CrossTabCell& c : g.cells) {
    if (c.col_span == 1) continue;
    double sum = 0;
    for (size_t i = c.col; i < c.col + c.col_span; ++i) sum += g.widths[i];
    const double need = width_of(c);
    // For a caption that needs 120 over columns of 40 and 50, the last column gets 30 more.
    if (need > sum) g.widths[c.col + c.col_span - 1] += need - sum;
  }
  const double line = std::max(measurer.LineHeight(view.Font), measurer.LineHeight(view.HeaderFont));
  // All rows get one height: CellHeight when set, otherwise the taller font's line plus gaps,
  // rounded up.
  const double height = std::max(1.0, view.CellHeight > 0 ? view.CellHeight : std::ceil(line + 2 * view.GapY));
  std::fill(g.heights.begin(), g.heights.end(), height);
  return g;
}

std::vector<CrossTabTile> TileCrossTab(const CrossTabGrid& g, double width, double first_height, double height,
                                       bool repeat_headers) {
  double header_width = 0, header_height = 0;
  for (size_t j = 0; j < g.header_cols; ++j) header_width += g.widths[j];
  for (size_t i = 0; i < g.header_rows; ++i) header_height += g.heights[i];
  std::vector<CrossTabTile> tiles;
  size_t col = g.header_cols;
  bool first_columns = true;
  do {
    // As many columns as fit beside the row headers (at least one).
    const double room = width - (first_columns || repeat_headers ? header_width : 0);
    size_t col_end = col;
    double used = 0;
    while (col_end < g.Cols() && (col_end == col || used + g.widths[col_end] <= room + 1e-6)) used += g.widths[col_end++];
    // Break between the cell groups of two headers, when a whole group fits.
    const size_t cut = col_end - (col_end - g.header_cols) % std::max<size_t>(g.col_group, 1);
    if (col_end < g.Cols() && cut > col) col_end = cut;
    size_t row = g.header_rows;
    bool first_rows = true;
    do {
      // Only the very first tile uses first_height; every later tile, in any band, uses height.
      const double page = tiles.empty() ? first_height : height;
      const bool headers = first_rows || repeat_headers;
      const double row_room = page - (headers ? header_height : 0);
      size_t row_end = row;
      double h = 0;
      while (row_end < g.Rows() && (row_end == row || h + g.heights[row_end] <= row_room + 1e-6)) h += g.heights[row_end++];
      tiles.push_back({row, row_end, col, col_end, headers, first_columns || repeat_headers});
      row = row_end;
      first_rows = false;
    } while (row < g.Rows());
    col = col_end;
    first_columns = false;
  } while (col < g.Cols());
  return tiles;
}

namespace {

// Offsets of the grid lines shown in a tile: the headers (when shown) and then [begin, end).
std::vector<double> Offsets(const std::vector<double>& sizes, size_t headers, bool show_headers, size_t begin, size_t end) {
  // -1 marks lines not shown; at[end] records the far edge of the last shown line.
  std::vector<double> at(sizes.size() + 1, -1);
  double pos = 0;
  if (show_headers)
    for (size_t i = 0; i < headers; ++i) at[i] = pos, pos += sizes[i];
  for (size_t i = begin; i < end; ++i) at[i] = pos, pos += sizes[i];
  at[end] = pos;
  return at;
}

// The part of [first, first + span) shown: within the headers or within [begin, end).
bool Clip(size_t first, size_t span, size_t headers, bool show_headers, size_t begin, size_t end, size_t& from, size_t& to) {
  // Header cells are clipped to the header lines. A body cell spanning past the tile is cut to
  // [begin, end), so a wide column header appears, cut, in each tile it crosses.
  if (first < headers) {
    if (!show_headers) return false;
    from = first, to = std::min(first + span, headers);
    return true;
  }
  from = std::max(first, begin), to = std::min(first + span, end);
  return from < to;
}

}  // namespace

std::vector<PlacedCrossCell> PlaceCrossTile(const CrossTabGrid& g, const CrossTabTile& t) {
  const auto xs = Offsets(g.widths, g.header_cols, t.row_headers, t.col_begin, t.col_end);
  const auto ys = Offsets(g.heights, g.header_rows, t.column_headers, t.row_begin, t.row_end);
  std::vector<PlacedCrossCell> placed;
  for (const CrossTabCell& c : g.cells) {
    size_t c0, c1, r0, r1;
    if (!Clip(c.col, c.col_span, g.header_cols, t.row_headers, t.col_begin, t.col_end, c0, c1)) continue;
    if (!Clip(c.row, c.row_span, g.header_rows, t.column_headers, t.row_begin, t.row_end, r0, r1)) continue;
    double w = 0, h = 0;
    for (size_t i = c0; i < c1; ++i) w += g.widths[i];
    for (size_t i = r0; i < r1; ++i) h += g.heights[i];
    // The pointer refers into g.cells, so placed cells are valid only while the grid lives.
    placed.push_back({xs[c0], ys[r0], w, h, &c});
  }
  return placed;
}

// Adds up the same rows that PlaceCrossTile shows for the tile.
double TileHeight(const CrossTabGrid& g, const CrossTabTile& t) {
  double h = 0;
  if (t.column_headers)
    for (size_t i = 0; i < g.header_rows; ++i) h += g.heights[i];
  for (size_t i = t.row_begin; i < t.row_end; ++i) h += g.heights[i];
  return h;
}

}  // namespace rs::engine
