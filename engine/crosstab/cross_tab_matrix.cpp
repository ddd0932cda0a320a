/*
 * Holds a cross-tab's numbers as two trees of values, one for rows and one for columns, plus a map
 * of accumulators keyed by a pair of nodes. Add finds or creates a record's node at every level of
 * both trees. It then folds the cell values into the accumulator of every node pair on the two
 * paths, roots included, so subtotals and the grand total build up as records arrive. Headers
 * walks a tree into display order, and CellValue turns one pair's accumulator into the chosen
 * function's result.
 */
#include "engine/crosstab/cross_tab_matrix.h"

#include <algorithm>

#include "engine/report_error.h"

namespace rs::engine {

// A tree of the values seen, level by level: node 0 is the root (the grand total), its children
// the first level's values, and so on. Nodes are numbered in the order they first appeared.
struct CrossTabMatrix::Dimension {
  struct Node {
    Value value;
    int parent = -1;
    size_t depth = 0;
    std::vector<int> children;
  };
  const char* what;  // "row" or "column", for the limit's message
  size_t levels;
  size_t max_nodes;
  std::vector<Node> nodes{Node{}};
  std::unordered_map<std::string, int> lookup;  // parent and value -> node

  Dimension(const char* w, size_t l, size_t max) : what(w), levels(l), max_nodes(max) {}

  // The key is the parent index, a separator byte, a character for the kind, then the text, so
  // values of different kinds with the same text get different nodes.
  static std::string Key(int parent, const Value& v) {
    std::string key = std::to_string(parent);
    key += '\x1f';
    key += static_cast<char>('0' + static_cast<int>(v.kind()));
    key += v.AsText();
    return key;
  }

  // The nodes of a record's path, root first.
  void Path(const std::vector<Value>& values, std::vector<int>& path) {
    // Every path begins at the root, so every record also counts towards the grand total.
    path.assign(1, 0);
    for (size_t level = 0; level < levels; ++level) {
      // A record with fewer values than levels goes under null nodes for the missing levels.
      const Value& v = level < values.size() ? values[level] : Value();
      auto [it, added] = lookup.try_emplace(Key(path.back(), v), static_cast<int>(nodes.size()));
      if (added) {
        // Nodes of all levels count together, root excluded: with max_nodes 5000, the 5001st
        // distinct value or combination raises.
        if (nodes.size() > max_nodes)
          throw ReportError("more than " + std::to_string(max_nodes) + " distinct " + what +
                            " values; a cross-tab shows at most that many");
        nodes.push_back({v, path.back(), level + 1, {}});
        // Children keep the order they first appeared in, which is the display order when sorting
        // is off.
        nodes[path.back()].children.push_back(it->second);
      }
      path.push_back(it->second);
    }
  }

  // Stops below the root, so the grand total gets an empty path and a depth-2 node gets its two
  // values, first level first.
  std::vector<Value> PathOf(int node) const {
    std::vector<Value> path;
    for (int n = node; n > 0; n = nodes[n].parent) path.push_back(nodes[n].value);
    std::reverse(path.begin(), path.end());
    return path;
  }
};

struct CrossTabMatrix::Accumulator {
  int64_t count = 0;
  Value sum, min, max;
};

namespace {

// Keeps sums exact where it can. Integer plus integer stays an integer unless it overflows; then
// integers and decimals add as decimal units; anything else, or a second overflow, gives a float.
Value AddValues(const Value& a, const Value& b) {
  using K = Value::Kind;
  if (a.kind() == K::Integer && b.kind() == K::Integer) {
    int64_t r;
    if (!__builtin_add_overflow(a.AsInteger(), b.AsInteger(), &r)) return Value::Integer(r);
  }
  const bool exact = (a.kind() == K::Decimal || a.kind() == K::Integer) && (b.kind() == K::Decimal || b.kind() == K::Integer);
  if (exact) {
    int64_t r;
    if (!__builtin_add_overflow(a.AsDecimal().units, b.AsDecimal().units, &r)) return Value::FromDecimal(Decimal{r});
  }
  return Value::Float(a.AsFloat() + b.AsFloat());
}

}  // namespace

bool CrossTabMatrix::Less(const Value& a, const Value& b) {
  // Null sorts before any other value, and two nulls are equal.
  if (a.IsNull() || b.IsNull()) return a.IsNull() && !b.IsNull();
  if (a.IsText() && b.IsText()) return a.Bytes() < b.Bytes();
  if (a.IsText() != b.IsText()) return !a.IsText();  // numbers before texts
  if (a.kind() == Value::Kind::DateTime || b.kind() == Value::Kind::DateTime)
    return a.AsDateTime().days < b.AsDateTime().days;
  return a.AsFloat() < b.AsFloat();
}

CrossTabMatrix::CrossTabMatrix(CrossTabOptions options)
    : options_(std::move(options)),
      rows_(std::make_unique<Dimension>("row", options_.row_levels, options_.max_headers)),
      columns_(std::make_unique<Dimension>("column", options_.column_levels, options_.max_headers)) {
  if (options_.functions.empty()) options_.functions.push_back(TfrxCrossFunction::cfSum);
}

CrossTabMatrix::~CrossTabMatrix() = default;
CrossTabMatrix::CrossTabMatrix(CrossTabMatrix&&) noexcept = default;

void CrossTabMatrix::Add(const std::vector<Value>& rows, const std::vector<Value>& columns,
                         const std::vector<Value>& cells) {
  thread_local std::vector<int> row_path, column_path;
  rows_->Path(rows, row_path);
  columns_->Path(columns, column_path);
  const size_t n = options_.functions.size();
  // Updates every pair on the two paths: with two row levels and one column level that is 3 × 2 =
  // 6 accumulators per record.
  for (int r : row_path) {
    for (int c : column_path) {
      // The row node goes in the high 32 bits and the column node in the low ones; CellValue
      // builds the same key.
      std::vector<Accumulator>& acc = cells_[(static_cast<uint64_t>(r) << 32) | static_cast<uint32_t>(c)];
      acc.resize(n);
      for (size_t i = 0; i < n && i < cells.size(); ++i) {
        const Value& v = cells[i];
        if (v.IsNull()) continue;  // as SQL aggregates do
        Accumulator& a = acc[i];
        ++a.count;
        a.sum = a.sum.IsNull() ? v : AddValues(a.sum, v);
        if (a.min.IsNull() || Less(v, a.min)) a.min = v;
        if (a.max.IsNull() || Less(a.max, v)) a.max = v;
      }
    }
  }
}

std::vector<CrossTabHeader> CrossTabMatrix::Headers(const Dimension& d, bool subtotals, bool grand_total) const {
  const TfrxCrossSort sort = &d == rows_.get() ? options_.row_sort : options_.column_sort;
  std::vector<CrossTabHeader> out;
  auto visit = [&](auto& self, int node) -> void {
    const auto& n = d.nodes[node];
    if (n.depth == d.levels) {
      out.push_back({node, d.PathOf(node), false});
      return;
    }
    std::vector<int> children = n.children;
    if (sort != TfrxCrossSort::soNone)
      std::stable_sort(children.begin(), children.end(), [&](int a, int b) {
        return sort == TfrxCrossSort::soAscending ? Less(d.nodes[a].value, d.nodes[b].value)
                                                  : Less(d.nodes[b].value, d.nodes[a].value);
      });
    for (int child : children) self(self, child);
    // A subtotal follows its children; the root is left to the grand total below.
    if (node != 0 && subtotals && !children.empty()) out.push_back({node, d.PathOf(node), true});
  };
  if (d.nodes.size() > 1) visit(visit, 0);
  // When there are no records, the grand total is returned even if not asked for, so the grid has
  // at least one row and column.
  if (grand_total || out.empty()) out.push_back({0, {}, true});
  return out;
}

std::vector<CrossTabHeader> CrossTabMatrix::RowHeaders(bool subtotals, bool grand_total) const {
  return Headers(*rows_, subtotals, grand_total);
}

std::vector<CrossTabHeader> CrossTabMatrix::ColumnHeaders(bool subtotals, bool grand_total) const {
  return Headers(*columns_, subtotals, grand_total);
}

Value CrossTabMatrix::CellValue(const CrossTabHeader& row, const CrossTabHeader& column, size_t cell) const {
  const TfrxCrossFunction f = cell < options_.functions.size() ? options_.functions[cell] : TfrxCrossFunction::cfSum;
  auto it = cells_.find((static_cast<uint64_t>(row.node) << 32) | static_cast<uint32_t>(column.node));
  const Accumulator* a = it == cells_.end() || cell >= it->second.size() ? nullptr : &it->second[cell];
  // Count answers 0 for a pair no record reached; the other functions answer null.
  if (f == TfrxCrossFunction::cfCount) return Value::Integer(a ? a->count : 0);
  if (!a || a->count == 0) return {};
  switch (f) {
    case TfrxCrossFunction::cfSum: return a->sum;
    // The average is the sum as a float over the count of non-null values: sum 10 over 4 values
    // gives 2.5.
    case TfrxCrossFunction::cfAvg: return Value::Float(a->sum.AsFloat() / static_cast<double>(a->count));
    case TfrxCrossFunction::cfMin: return a->min;
    default: return a->max;
  }
}

}  // namespace rs::engine
