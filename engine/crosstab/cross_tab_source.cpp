/*
 * Turns a cross-tab view's row, column and cell lines into items, each a dataset column or a
 * parsed expression, and sizes the matrix options from their counts. It then reads every record of
 * the dataset through those items into CrossTabMatrix::Add. Field names and expressions are
 * resolved once, before any record is read.
 */
#include "engine/crosstab/cross_tab_source.h"

#include <memory>

#include "engine/data/dataset.h"
#include "engine/expr/ast.h"
#include "engine/expr/evaluator.h"
#include "engine/expr/parser.h"
#include "engine/report_error.h"

namespace rs::engine {
namespace {

// One item of a dimension or cell list: a field's column or a parsed expression.
struct Item {
  std::string text;
  int column = -1;
  std::unique_ptr<ExprNode> expression;
};

// Without a dataset, a field line always raises, since there is no column to look up.
std::vector<Item> Items(const TfrxCustomCrossView& view, const std::string& list, const char* what,
                        const DataSet* dataset, bool pascal_strings) {
  std::vector<Item> items;
  for (std::string& line : TfrxCustomCrossView::Lines(list)) {
    Item item;
    item.text = std::move(line);
    if (view.ItemsAreExpressions()) {
      item.expression = ParseExpression(item.text, pascal_strings);
    } else {
      item.column = dataset ? dataset->FieldIndex(item.text) : -1;
      if (item.column < 0)
        throw ReportError(std::string(what) + " field \"" + item.text + "\" is not a field of dataset " + view.DataSet);
    }
    items.push_back(std::move(item));
  }
  return items;
}

// out is resized and overwritten, so the caller's vectors are reused for every record.
void Read(std::vector<Item>& items, const DataSet* dataset, ExpressionContext& context, std::vector<Value>& out) {
  out.resize(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    Item& item = items[i];
    // A record past the end reads as null through FieldAt.
    out[i] = item.expression ? Evaluate(*item.expression, context, item.text)
                             : dataset->FieldAt(static_cast<size_t>(item.column));
  }
}

}  // namespace

CrossTabMatrix FillCrossTab(const TfrxCustomCrossView& view, DataSet* dataset, ExpressionContext& context,
                            bool pascal_strings) {
  auto rows = Items(view, view.RowItems, "row", dataset, pascal_strings);
  auto columns = Items(view, view.ColumnItems, "column", dataset, pascal_strings);
  auto cells = Items(view, view.CellItems, "cell", dataset, pascal_strings);
  if (rows.empty() || columns.empty() || cells.empty())
    throw ReportError("a cross-tab needs at least one row, one column and one cell line");
  CrossTabOptions options;
  options.row_levels = rows.size();
  options.column_levels = columns.size();
  std::vector<TfrxCrossFunction> functions = view.Functions();
  if (functions.empty()) functions.push_back(TfrxCrossFunction::cfSum);
  // Pads with the last function or cuts to the cell count: three cells with functions {Count} give
  // Count, Count, Count.
  functions.resize(cells.size(), functions.back());
  options.functions = std::move(functions);
  options.row_sort = view.RowSort;
  options.column_sort = view.ColumnSort;
  CrossTabMatrix matrix(std::move(options));

  std::vector<Value> row_values, column_values, cell_values;
  auto add_current = [&] {
    Read(rows, dataset, context, row_values);
    Read(columns, dataset, context, column_values);
    Read(cells, dataset, context, cell_values);
    matrix.Add(row_values, column_values, cell_values);
  };
  if (!dataset) {
    add_current();  // expressions without a dataset: one record of constants and variables
    return matrix;
  }
  // The guard below puts the record number back on every exit, also when an evaluation or Add
  // throws.
  const size_t saved = dataset->RecNo();
  struct Restore {
    DataSet* ds;
    size_t row;
    ~Restore() { ds->SetRecNo(row); }
  } restore{dataset, saved};
  // RecordCount fetches all remaining rows on the first pass; later calls find the cursor gone and
  // return at once.
  for (size_t row = 0; row < dataset->RecordCount(); ++row) {
    dataset->SetRecNo(row);
    add_current();
  }
  return matrix;
}

}  // namespace rs::engine
