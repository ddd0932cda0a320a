// The numbers of a cross-tab: records go in as (row values, column values, cell values), one
// value per level and per cell; out come the row and column headers in display order, totals
// included, and the aggregate of every header pair. Knows nothing of fonts or pages.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/model/cross_view.h"
#include "engine/value.h"

namespace rs::engine {

// How many distinct headers (values and value combinations of all levels) one dimension may have:
// a cross-tab over a huge dataset stops with an error instead of exhausting the server.
inline constexpr size_t kCrossTabMaxHeaders = 5000;
// How many cells (rows times columns, totals included) one cross-tab may print.
inline constexpr size_t kCrossTabMaxCells = 250000;

struct CrossTabOptions {
  size_t row_levels = 1, column_levels = 1;
  std::vector<TfrxCrossFunction> functions = {TfrxCrossFunction::cfSum};
  TfrxCrossSort row_sort = TfrxCrossSort::soAscending, column_sort = TfrxCrossSort::soAscending;
  size_t max_headers = kCrossTabMaxHeaders;
};

// One row or column of the finished cross-tab: the values of its levels, or fewer for a total
// (none for the grand total).
struct CrossTabHeader {
  int node = 0;  // the matrix's identity for the header
  std::vector<Value> path;
  bool total = false;
};

class CrossTabMatrix {
 public:
  explicit CrossTabMatrix(CrossTabOptions options);
  ~CrossTabMatrix();
  CrossTabMatrix(CrossTabMatrix&&) noexcept;

  // Raises ReportError when a dimension would pass options.max_headers.
  void Add(const std::vector<Value>& rows, const std::vector<Value>& columns, const std::vector<Value>& cells);

  // Headers in display order, sorted per level; a level's subtotal follows its values, the grand
  // total comes last. Subtotals exist only for levels that have a level inside them.
  std::vector<CrossTabHeader> RowHeaders(bool subtotals, bool grand_total) const;
  std::vector<CrossTabHeader> ColumnHeaders(bool subtotals, bool grand_total) const;
  // The aggregate of the records under both headers (null when there are none, 0 for a count).
  Value CellValue(const CrossTabHeader& row, const CrossTabHeader& column, size_t cell) const;
  const CrossTabOptions& options() const { return options_; }

  // Sort order of dimension values: null first, then numbers and dates by value, texts by bytes.
  static bool Less(const Value& a, const Value& b);

 private:
  struct Dimension;
  struct Accumulator;
  std::vector<CrossTabHeader> Headers(const Dimension& d, bool subtotals, bool grand_total) const;
  CrossTabOptions options_;
  std::unique_ptr<Dimension> rows_, columns_;
  std::unordered_map<uint64_t, std::vector<Accumulator>> cells_;
};

}  // namespace rs::engine
