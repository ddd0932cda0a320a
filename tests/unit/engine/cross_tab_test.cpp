// Cross-tabs: the matrix (aggregates, totals, order, the size limit), the grid layout (header
// spans, widths) and the tiling across pages, then whole reports through SQLite.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <unistd.h>

#include "engine/crosstab/cross_tab_layout.h"
#include "engine/crosstab/cross_tab_matrix.h"
#include "engine/layout/text_measurer.h"
#include "engine/model/memo_view.h"
#include "engine/model/report.h"
#include "engine/prepared/prepared_pages.h"
#include "engine/report_error.h"
#include "platform/database_registry.h"

namespace rs::engine {
namespace {

// Short builders for the text and integer values used throughout the tables below.
Value T(const char* s) { return Value::Text(s); }
Value I(int64_t v) { return Value::Integer(v); }

// Renders each header as its path values joined by "/", with total headers wrapped in "T(...)".
// For example, the subtotal of region North reads "T(North)" and the grand total, whose path is
// empty, reads "T()".
std::vector<std::string> Paths(const std::vector<CrossTabHeader>& headers) {
  std::vector<std::string> out;
  for (const auto& h : headers) {
    std::string s;
    for (const Value& v : h.path) s += (s.empty() ? "" : "/") + v.AsText();
    out.push_back(h.total ? "T(" + s + ")" : s);
  }
  return out;
}

// Sales of two regions and cities over two years; one amount is unknown (null).
CrossTabMatrix Sales(CrossTabOptions options) {
  // Rome has two records in 2024, so that cell aggregates two amounts. Bari has one record in 2023
  // with a null amount and no record in 2024.
  CrossTabMatrix m(std::move(options));
  struct Row { const char* region; const char* city; int year; Value amount; };
  const Row rows[] = {
      {"North", "Oslo", 2023, I(10)}, {"North", "Oslo", 2024, I(5)},  {"North", "Bergen", 2023, I(7)},
      {"South", "Rome", 2024, I(20)}, {"South", "Rome", 2024, I(4)},  {"South", "Bari", 2023, Value()},
  };
  // Each record gives its row values (region, city), its column values (year) and one cell value
  // per function.
  for (const Row& r : rows) m.Add({T(r.region), T(r.city)}, {I(r.year)}, {r.amount});
  return m;
}

// Worked numbers: the North total is 10+5+7 = 22. The grand total is 22+20+4 = 46. COUNT skips
// Bari's null, giving 5. The average is 46/5 = 9.2. MIN is 4 and MAX is 20.
TEST(CrossTabMatrixTest, CellsAggregateLikeSqlOverEveryHeaderPair) {
  struct Case {
    TfrxCrossFunction f;
    std::string oslo_2023, north_total, grand, bari_2023, bari_2024;
  };
  // Bari has only a null amount in 2023 and no record in 2024: SQL gives NULL for both, COUNT 0.
  const Case cases[] = {
      {TfrxCrossFunction::cfSum, "10", "22", "46", "", ""},
      {TfrxCrossFunction::cfCount, "1", "3", "5", "0", "0"},
      {TfrxCrossFunction::cfAvg, "10", FormatDisplayDouble(22.0 / 3), "9.2", "", ""},
      {TfrxCrossFunction::cfMin, "10", "5", "4", "", ""},
      {TfrxCrossFunction::cfMax, "10", "10", "20", "", ""},
  };
  for (const Case& c : cases) {
    CrossTabOptions o;
    o.row_levels = 2;
    o.functions = {c.f};
    CrossTabMatrix m = Sales(o);
    // Subtotals and the grand total are asked for on both axes so that "T(North)" and "T()" exist
    // as keys.
    const auto rows = m.RowHeaders(true, true);
    const auto cols = m.ColumnHeaders(true, true);
    std::map<std::string, CrossTabHeader> r, k;
    // The headers are keyed by their Paths text, so a cell can be addressed as ("North/Oslo",
    // "2023").
    for (const auto& h : rows) r[Paths({h})[0]] = h;
    for (const auto& h : cols) k[Paths({h})[0]] = h;
    auto text = [&](const char* row, const char* col) {
      // The last argument picks the first and only function. map::at throws on a missing key,
      // which fails the test rather than reading a default header.
      const Value v = m.CellValue(r.at(row), k.at(col), 0);
      // Null cells become "" so they compare with the empty strings in the case table.
      return v.IsNull() ? std::string() : v.AsText();
    };
    SCOPED_TRACE(static_cast<int>(c.f));
    EXPECT_EQ(text("North/Oslo", "2023"), c.oslo_2023);
    EXPECT_EQ(text("T(North)", "T()"), c.north_total);
    EXPECT_EQ(text("T()", "T()"), c.grand);
    EXPECT_EQ(text("South/Bari", "2023"), c.bari_2023);
    EXPECT_EQ(text("South/Bari", "2024"), c.bari_2024);
  }
}

TEST(CrossTabMatrixTest, HeadersSortPerLevelWithSubtotalsAfterTheirValues) {
  struct Case {
    TfrxCrossSort sort;
    bool subtotals, grand;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {TfrxCrossSort::soAscending, true, true,
       {"North/Bergen", "North/Oslo", "T(North)", "South/Bari", "South/Rome", "T(South)", "T()"}},
      {TfrxCrossSort::soDescending, false, true, {"South/Rome", "South/Bari", "North/Oslo", "North/Bergen", "T()"}},
      // In the order the values came: Oslo before Bergen, Rome before Bari.
      {TfrxCrossSort::soNone, true, false, {"North/Oslo", "North/Bergen", "T(North)", "South/Rome", "South/Bari", "T(South)"}},
  };
  for (const Case& c : cases) {
    CrossTabOptions o;
    o.row_levels = 2;
    o.row_sort = c.sort;
    // Descending order applies per level: South comes before North, and inside each region the
    // cities reverse too. Without subtotals, no "T(region)" entries appear.
    EXPECT_EQ(Paths(Sales(o).RowHeaders(c.subtotals, c.grand)), c.rows);
  }
}

TEST(CrossTabMatrixTest, ValuesOfMixedKindsSortNullsFirstThenNumbersThenTexts) {
  // With default options, each value becomes a one-level row header, and every record shares the
  // single column value 1.
  CrossTabMatrix m({});
  for (const Value& v : {T("b"), I(10), Value(), I(9), Value::Float(9.5), T("a")}) m.Add({v}, {I(1)}, {I(1)});
  // Numbers sort by value, so 10 follows 9.5 even though the text "10" would sort before "9". The
  // null renders as "" and comes first.
  EXPECT_EQ(Paths(m.RowHeaders(true, false)), (std::vector<std::string>{"", "9", "9.5", "10", "a", "b"}));
  // 9 as a number and "9" as a text are different headers.
  m.Add({T("9")}, {I(1)}, {I(1)});
  // Six earlier values plus the text "9" make seven headers, because matching takes the kind into
  // account.
  EXPECT_EQ(m.RowHeaders(true, false).size(), 7u);
}

TEST(CrossTabMatrixTest, ADimensionBeyondTheLimitIsAnErrorNotAnExhaustedServer) {
  CrossTabOptions o;
  o.max_headers = 3;
  CrossTabMatrix m(o);
  for (int i = 0; i < 3; ++i) m.Add({I(i)}, {I(0)}, {I(1)});
  // The value 2 is already known, so the count stays at 3 and no error is raised.
  m.Add({I(2)}, {I(0)}, {I(1)});  // a value seen before adds no header
  try {
    // This would be the fourth distinct row value, one over max_headers.
    m.Add({I(3)}, {I(0)}, {I(1)});
    FAIL() << "no error";
  } catch (const ReportError& e) {
    EXPECT_NE(std::string(e.what()).find("more than 3 distinct row values"), std::string::npos) << e.what();
  }
  // Levels count together: two levels of two values each are six headers with their parents.
  CrossTabOptions two;
  // The row values stay at 0, so only the column dimension can exceed the limit. The parents 0 and
  // 1 plus the four children 0/0, 0/1, 1/0 and 1/1 make six headers, which is more than five.
  two.column_levels = 2;
  two.max_headers = 5;
  CrossTabMatrix n(two);
  EXPECT_THROW(
      for (int a = 0; a < 2; ++a) for (int b = 0; b < 2; ++b) n.Add({I(0)}, {I(a), I(b)}, {I(1)}), ReportError);
}

// ---- layout and tiles ----------------------------------------------------------------------

struct Grid {
  // The view supplies the width and height settings. The grid is its laid-out result.
  TfrxDBCrossView view;
  CrossTabGrid grid;
  // Linear search by top-left place. A place covered by another cell's span, but not starting
  // there, returns nullptr.
  const CrossTabCell* Find(size_t row, size_t col) const {
    for (const auto& c : grid.cells)
      if (c.row == row && c.col == col) return &c;
    return nullptr;
  }
};

// The outer value is index/2, so consecutive pairs share a parent: r=0,1 fall under 0 and r=2,3
// fall under 1. With a single level only that outer value is kept, so two records merge into each
// header. Every cell value is r*100+c.
Grid Lay(size_t row_levels, size_t column_levels, size_t cells, int rows, int columns) {
  CrossTabOptions o;
  o.row_levels = row_levels;
  o.column_levels = column_levels;
  o.functions.assign(cells, TfrxCrossFunction::cfSum);
  CrossTabMatrix m(o);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      std::vector<Value> rv{I(r / 2)}, cv{I(c / 2)};
      if (row_levels == 2) rv.push_back(I(r));
      if (column_levels == 2) cv.push_back(I(c));
      m.Add(rv, cv, std::vector<Value>(cells, I(r * 100 + c)));
    }
  Grid g;
  // Columns are clamped between 40 and 200 wide, and rows are 20 high. The width and tiling tests
  // depend on these numbers.
  g.view.MinCellWidth = 40;
  g.view.MaxCellWidth = 200;
  g.view.CellHeight = 20;
  // The fixed-width measurer keeps widths deterministic. The corner cells show the row titles; the
  // corner at column 1 shows "R2".
  g.grid = LayOutCrossTab(m, g.view, {"R1", "R2"}, {"A", "B"}, FixedWidthMeasurer());
  return g;
}

// The grand value at (8,8) sums r*100+c over 16 records. With 4·100·(0+1+2+3) + 4·(0+1+2+3), that
// gives 2400 + 24 = 2424.
TEST(CrossTabLayoutTest, OuterLevelsSpanTheirInnerValuesAndTotalsSpanTheLevelsInside) {
  // 2 row levels (0, 1 | 0, 1 -> 0: r0 r1, 1: r2 r3), 2 column levels likewise, one cell.
  Grid g = Lay(2, 2, 1, 4, 4);
  const CrossTabGrid& grid = g.grid;
  // Two column levels give two header rows, and two row levels give two header columns.
  ASSERT_EQ(grid.header_rows, 2u);
  ASSERT_EQ(grid.header_cols, 2u);
  // Columns: 0/0 0/1 T(0) 1/2 1/3 T(1) T() -> 7 data columns.
  ASSERT_EQ(grid.Cols(), 2u + 7u);
  ASSERT_EQ(grid.Rows(), 2u + 7u);
  // Column 2 is the first data column, after the two header columns. The outer value 0 spans 0/0,
  // 0/1 and T(0).
  const CrossTabCell* outer = g.Find(0, 2);  // the first column value over its two inner values and their total
  ASSERT_TRUE(outer);
  EXPECT_EQ(outer->text, "0");
  EXPECT_EQ(outer->col_span, 3u);
  // Column 4 is the third data column, T(0). It sits in header row 1 because the outer value
  // occupies row 0 above it.
  const CrossTabCell* subtotal = g.Find(1, 4);  // "Total" below the outer value, one level high
  ASSERT_TRUE(subtotal);
  EXPECT_EQ(subtotal->text, "Total");
  EXPECT_TRUE(subtotal->total);
  // Column 8 is the last column, 2 + 7 - 1.
  const CrossTabCell* grand = g.Find(0, 8);  // the grand total over both header rows
  ASSERT_TRUE(grand);
  EXPECT_EQ(grand->text, "Grand Total");
  EXPECT_EQ(grand->row_span, 2u);
  const CrossTabCell* corner = g.Find(0, 1);
  ASSERT_TRUE(corner);
  EXPECT_EQ(corner->kind, CrossCellKind::Corner);
  EXPECT_EQ(corner->text, "R2");
  EXPECT_EQ(g.Find(2, 0)->row_span, 3u);  // the outer row value beside its two inner rows and their total
  // The grand total value: sum of r*100+c over 4x4.
  EXPECT_EQ(g.Find(8, 8)->text, "2424");
  // Every grid place is covered exactly once.
  std::vector<int> covered(grid.Rows() * grid.Cols());
  // Each cell increments every place in its span rectangle. A count of 0 means a hole, and 2 means
  // two cells overlap.
  for (const auto& c : grid.cells)
    for (size_t r = c.row; r < c.row + c.row_span; ++r)
      for (size_t k = c.col; k < c.col + c.col_span; ++k) ++covered[r * grid.Cols() + k];
  for (int n : covered) EXPECT_EQ(n, 1);
}

TEST(CrossTabLayoutTest, ColumnsAreAsWideAsTheirWidestTextWithinTheLimits) {
  Grid g = Lay(1, 1, 1, 2, 2);
  for (double w : g.grid.widths) {
    EXPECT_GE(w, 40);
    EXPECT_LE(w, 200 + 1e-9);
  }
  // The "Grand Total" caption is wider than the numbers under it.
  FixedWidthMeasurer m;
  // The last column is the grand total column, so its width must hold its caption.
  EXPECT_GE(g.grid.widths.back(), m.TextWidth(g.view.HeaderFont, "Grand Total"));
}

TEST(CrossTabLayoutTest, TilesContinueRowsBelowAndColumnsOnLaterPagesWithHeadersRepeated) {
  // Two functions per column value put two grid columns under each header, which is why a tile
  // must not split them.
  Grid g = Lay(1, 1, 2, 30, 12);  // 15 row values + total, 6 column values + total, 2 cells each
  const CrossTabGrid& grid = g.grid;
  double header_width = grid.widths[0];
  // At the minimum width of 40, the five columns that fit are two full cell groups plus half of a
  // third. The extra 1 absorbs rounding.
  const double width = header_width + 5 * 40 + 1;  // room for two cell groups and a half
  // The arguments are the width, the room on the first tile (three rows of 20), the room on later
  // tiles (ten rows), and whether headers repeat.
  const auto tiles = TileCrossTab(grid, width, 3 * 20 + 1, 10 * 20, true);
  // Every data row and column appears, each in one tile per column range.
  std::map<std::pair<size_t, size_t>, int> seen;
  for (const CrossTabTile& t : tiles) {
    EXPECT_TRUE(t.column_headers && t.row_headers);
    EXPECT_GT(t.row_end, t.row_begin);
    EXPECT_GT(t.col_end, t.col_begin);
    EXPECT_EQ((t.col_end - t.col_begin) % 2, 0u) << "a cell group is cut";
    // A tile's width is the header width plus its own columns, and it must fit the given width.
    double w = header_width;
    for (size_t c = t.col_begin; c < t.col_end; ++c) w += grid.widths[c];
    EXPECT_LE(w, width + 1e-6);
    for (size_t r = t.row_begin; r < t.row_end; ++r)
      for (size_t c = t.col_begin; c < t.col_end; ++c) ++seen[{r, c}];
  }
  // The number of places seen equals the number of data places, and the next line checks each was
  // seen once. Together they prove no cell is lost or printed twice.
  EXPECT_EQ(seen.size(), (grid.Rows() - grid.header_rows) * (grid.Cols() - grid.header_cols));
  for (const auto& [place, n] : seen) EXPECT_EQ(n, 1);
  // First tile: 3 rows of room minus 2 header rows -> 1 data row; later ones 10 - 2 = 8.
  EXPECT_EQ(tiles[0].row_end - tiles[0].row_begin, 1u);
  EXPECT_EQ(tiles[1].row_end - tiles[1].row_begin, 8u);
  EXPECT_LE(TileHeight(grid, tiles[1]), 10 * 20 + 1e-6);
  // Down the rows first, then the next columns.
  EXPECT_EQ(tiles[1].col_begin, tiles[0].col_begin);
  EXPECT_GT(tiles.back().col_begin, tiles[0].col_begin);

  // The placed cells of a later tile: the corner and row headers again at the left, the column
  // headers again on top, the cells right after them.
  const auto placed = PlaceCrossTile(grid, tiles[1]);
  double min_value_left = 1e9, min_value_top = 1e9;
  bool corner = false;
  for (const auto& p : placed) {
    // The flag keeps the result for the last corner seen, which must sit at (0,0).
    if (p.cell->kind == CrossCellKind::Corner) corner = p.left == 0 && p.top == 0;
    if (p.cell->kind == CrossCellKind::Value) {
      min_value_left = std::min(min_value_left, p.left);
      min_value_top = std::min(min_value_top, p.top);
    }
  }
  EXPECT_TRUE(corner);
  // Values start just right of the row headers and just below the two header rows of 20 each.
  EXPECT_DOUBLE_EQ(min_value_left, header_width);
  EXPECT_DOUBLE_EQ(min_value_top, 2 * 20);

  // Without repeated headers only the first tiles carry them.
  for (const CrossTabTile& t : TileCrossTab(grid, width, 1e9, 1e9, false))
    EXPECT_EQ(t.row_headers, t.col_begin == grid.header_cols);
}

TEST(CrossTabLayoutTest, ATileHoldsOneRowAndColumnEvenWhenTheyDoNotFit) {
  Grid g = Lay(1, 1, 1, 3, 3);
  // With one unit of room, every tile still takes one data row and one column. Lay(1,1,1,3,3) has
  // row values 0 and 1 plus the grand total, giving 3 data rows, and likewise 3 data columns, for
  // 9 tiles.
  const auto tiles = TileCrossTab(g.grid, 1, 1, 1, true);
  EXPECT_EQ(tiles.size(), (g.grid.Rows() - 1) * (g.grid.Cols() - 1));
}

// ---- whole reports -------------------------------------------------------------------------

class CrossTabReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the file name keeps concurrent test processes apart. Any file left from an
    // earlier run is removed before the database is created.
    path_ = std::filesystem::temp_directory_path() / ("cross_tab_" + std::to_string(getpid()) + ".sqlite");
    std::filesystem::remove(path_);
    auto db = db::OpenConnection({"sqlite3", path_.string()});
    // East has only a null amount. South has two records in 2024-01, which sum to 8.25.
    for (const char* sql : {
             "CREATE TABLE sales (id INTEGER PRIMARY KEY, region VARCHAR(10), month VARCHAR(7), amount NUMERIC(10,2))",
             "INSERT INTO sales VALUES (1, 'North', '2024-01', 10.5), (2, 'North', '2024-02', 4), "
             "(3, 'South', '2024-01', 7.25), (4, 'South', '2024-01', 1), (5, 'East', '2024-03', NULL)",
         })
      db->Execute(sql, {});
    // The name "test" matches ReportOptions.ConnectionName in each template below.
    registry_.Register("test", {"sqlite3", path_.string()});
    report_.SetTextMeasurer(std::make_shared<FixedWidthMeasurer>());
  }
  void TearDown() override { std::filesystem::remove(path_); }

  struct Cell {
    std::string text;
    double left, top, width;
  };
  // Prepares the template; returns the memos of each page with their places on the page.
  std::vector<std::vector<Cell>> Prepare(const std::string& body, bool expect_success = true) {
    // Error tests pass false so that a failed preparation counts as expected. The report's errors
    // are then read from ErrorsText.
    report_.LoadFromString(R"(<?xml version="1.0"?><TfrxReport ReportOptions.ConnectionName="test" EngineOptions.SilentMode="True">)" +
                           body + "</TfrxReport>");
    report_.SetConnections(&registry_);
    EXPECT_EQ(report_.PrepareReport(), expect_success) << report_.ErrorsText();
    std::vector<std::vector<Cell>> pages;
    for (size_t i = 0; i < report_.PreparedPages().Count(); ++i) {
      auto page = report_.PreparedPages().GetPage(i);
      std::vector<Cell> cells;
      // Every memo on the page is collected, including those generated for cross-tab cells, with
      // absolute positions.
      ForEachDescendant(*page, [&](const TfrxComponent& c) {
        if (auto* memo = dynamic_cast<const TfrxMemoView*>(&c))
          cells.push_back({memo->Text, memo->AbsLeft(), memo->AbsTop(), memo->Width});
      });
      pages.push_back(cells);
    }
    return pages;
  }
  // The texts of a page's memos row by row ("|" between cells, rows by their tops).
  static std::vector<std::string> Rows(const std::vector<Cell>& cells) {
    // Both maps sort, so lines run top to bottom and cells left to right. Exact double keys
    // require the cells of one row to share an identical top.
    std::map<double, std::map<double, std::string>> by_top;
    for (const Cell& c : cells) by_top[c.top][c.left] = c.text;
    std::vector<std::string> rows;
    for (const auto& [top, row] : by_top) {
      std::string line;
      for (const auto& [left, text] : row) line += (line.empty() ? "" : "|") + text;
      rows.push_back(line);
    }
    return rows;
  }

  std::filesystem::path path_;
  db::ConnectionRegistry registry_;
  TfrxReport report_;
};

TEST_F(CrossTabReportTest, DatabaseAndExpressionCrossTabsPrintTheSameTable) {
  // Worked numbers: the 2024-01 column is 10.5 + 7.25 + 1 = 18.75. The grand total is 18.75 + 4 =
  // 22.75. East prints empty cells because its only amount is null. Regions sort ascending.
  const std::vector<std::string> expected = {
      "Region|2024-01|2024-02|2024-03|Grand Total",
      "East||||",
      "North|10.5|4||14.5",
      "South|8.25|||8.25",
      "Grand Total|18.75|4||22.75",
  };
  const char* query = R"(<TfrxQuery Name="Q" SQL="SELECT region, month, amount FROM sales ORDER BY id"/>)";
  auto db = Prepare(std::string(query) + R"(
    <TfrxReportPage Name="P"><TfrxReportSummary Name="S" Top="0" Height="10">
      <TfrxDBCrossView Name="X" Left="5" Top="3" DataSet="Q" RowFields="region" ColumnFields="month" CellFields="amount" RowTitles="Region"/>
    </TfrxReportSummary></TfrxReportPage>)");
  ASSERT_EQ(db.size(), 1u);
  EXPECT_EQ(Rows(db[0]), expected);
  // The expression cross-tab takes the first 7 characters of the 7-character month text, which is
  // the whole text, so its headers equal the database ones. The XML escapes "<", ">" and the
  // quotes.
  auto expr = Prepare(std::string(query) + R"xml(
    <TfrxReportPage Name="P"><TfrxReportSummary Name="S" Top="0" Height="10">
      <TfrxCrossView Name="X" Left="5" Top="3" DataSet="Q" RowFields="Q.region" ColumnFields="Copy(&lt;Q.&quot;month&quot;&gt;, 1, 7)" CellFields="Q.amount" RowTitles="Region"/>
    </TfrxReportSummary></TfrxReportPage>)xml");
  ASSERT_EQ(expr.size(), 1u);
  EXPECT_EQ(Rows(expr[0]), expected);
  // The cross-tab sits at its place in the band: its corner at (band left + 5, 3).
  double left = 1e9, top = 1e9;
  // The smallest left and top over all memos is the cross-tab's corner.
  for (const Cell& c : db[0]) left = std::min(left, c.left), top = std::min(top, c.top);
  const auto* page = dynamic_cast<const TfrxReportPage*>(report_.FindObject("P"));
  ASSERT_TRUE(page);
  // The summary band starts at the printable area, so the Left="5" and Top="3" attributes add
  // directly.
  EXPECT_DOUBLE_EQ(left, page->PrintableLeft() + 5);
  EXPECT_DOUBLE_EQ(top, page->PrintableTop() + 3);
}

// The cross-tab reads all of Q inside a band that iterates Q. The master band must still print
// each record once, in id order.
TEST_F(CrossTabReportTest, ACrossTabOnABandOfItsOwnDatasetLeavesTheRecordWhereItWas) {
  auto pages = Prepare(R"(
    <TfrxQuery Name="Q" SQL="SELECT region, month, amount FROM sales ORDER BY id"/>
    <TfrxReportPage Name="P"><TfrxMasterData Name="M" Top="0" Height="10" DataSet="Q">
      <TfrxMemoView Name="Id" Width="50" Height="10" Text="row [Q.region]"/>
      <TfrxDBCrossView Name="X" Left="100" Top="0" DataSet="Q" RowFields="region" ColumnFields="month" CellFields="amount" CellFunctions="cfCount" ShowRowTotal="False" ShowColumnTotal="False"/>
    </TfrxMasterData></TfrxReportPage>)");
  std::vector<std::string> ids;
  for (const auto& page : pages)
    for (const Cell& c : page)
      if (c.text.rfind("row ", 0) == 0) ids.push_back(c.text);
  EXPECT_EQ(ids, (std::vector<std::string>{"row North", "row North", "row South", "row South", "row East"}));
}

// 1560 records give rows r = i/26 (0..59) and columns "c10" to "c35". Two digits make text order
// match numeric order, and the "c" prefix marks column headers.
TEST_F(CrossTabReportTest, ALargeCrossTabGrowsAcrossPagesWithItsHeadersRepeated) {
  // 60 rows x 26 columns of values on a small page: both directions continue.
  auto pages = Prepare(R"(
    <TfrxQuery Name="Q" SQL="WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i &lt; 1559) SELECT i / 26 AS r, 'c' || (i % 26 + 10) AS c, 1 AS v FROM n"/>
    <TfrxReportPage Name="P" PaperWidth="100" PaperHeight="150" LeftMargin="5" RightMargin="5" TopMargin="5" BottomMargin="5">
      <TfrxReportTitle Name="T" Top="0" Height="30"><TfrxMemoView Name="Title" Width="100" Height="20" Text="Title"/></TfrxReportTitle>
      <TfrxReportSummary Name="S" Top="40" Height="10">
        <TfrxDBCrossView Name="X" DataSet="Q" RowFields="r" ColumnFields="c" CellFields="v" CellHeight="20" MinCellWidth="40" MaxCellWidth="40" ShowRowTotal="False" ShowColumnTotal="False"/>
      </TfrxReportSummary></TfrxReportPage>)");
  // Millimetres become pixels at 96/25.4 per mm. That gives 100 − 2·5 = 90 mm of printable width
  // and 150 − 2·5 = 140 mm of printable height.
  const double page_width = 90 * 3.7795275591, page_height = 140 * 3.7795275591;
  ASSERT_GT(pages.size(), 4u);
  std::map<std::pair<std::string, std::string>, int> values;  // (row, column) -> times printed
  for (const auto& page : pages) {
    std::map<double, std::string> row_of;     // top -> row header
    std::map<double, std::string> column_of;  // left -> column header
    for (const Cell& c : page) {
      EXPECT_LE(c.left + c.width, 5 * 3.7795275591 + page_width + 1e-6) << c.text;
      EXPECT_LE(c.top, 5 * 3.7795275591 + page_height) << c.text;
      if (c.text.rfind("c", 0) == 0) column_of[c.left] = c.text;
    }
    // The leftmost non-title memo marks the row-header column on every page.
    double header_left = 1e9;
    for (const Cell& c : page)
      if (c.text != "Title") header_left = std::min(header_left, c.left);
    for (const Cell& c : page)
      if (c.left == header_left && c.text != "r" && c.text != "Title") row_of[c.top] = c.text;
    EXPECT_FALSE(column_of.empty()) << "column headers repeated on every page";
    EXPECT_FALSE(row_of.empty()) << "row headers repeated on every page";
    for (const Cell& c : page)
      if (c.text == "1" && c.left != header_left) {
        ASSERT_TRUE(row_of.count(c.top) && column_of.count(c.left));
        ++values[{row_of[c.top], column_of[c.left]}];
      }
  }
  // All 60·26 pairs appear, and the next line checks each was printed exactly once across all
  // pages.
  EXPECT_EQ(values.size(), 60u * 26u);
  for (const auto& [place, n] : values) EXPECT_EQ(n, 1) << place.first << " " << place.second;
  EXPECT_EQ(pages[0][0].text, "Title");
}

TEST_F(CrossTabReportTest, FaultsAreErrorsThatNameTheCrossTab) {
  struct Case {
    std::string view, message;
  };
  const Case cases[] = {
      {R"(<TfrxDBCrossView Name="X1" DataSet="Q" RowFields="region" ColumnFields="nope" CellFields="amount"/>)",
       "X1: column field \"nope\" is not a field of dataset Q"},
      {R"(<TfrxDBCrossView Name="X2" DataSet="Q" RowFields="region" ColumnFields="month" CellFields="amount" CellFunctions="cfMedian"/>)",
       "X2: CellFunctions: \"cfMedian\" is not one of"},
      {R"(<TfrxDBCrossView Name="X3" DataSet="Q" RowFields="region" CellFields="amount"/>)", "X3: a cross-tab needs"},
      {R"(<TfrxDBCrossView Name="X4" RowFields="region" ColumnFields="month" CellFields="amount"/>)", "X4: a DB cross-tab needs a DataSet"},
      {R"(<TfrxCrossView Name="X5" DataSet="Big" RowFields="Big.i" ColumnFields="1" CellFields="1"/>)",
       "X5: more than 5000 distinct row values"},
  };
  // Each case must fail preparation, and the error text must start from the cross-tab's name. Big
  // yields 6001 rows (0..6000), past the 5000 named in X5's message.
  for (const Case& c : cases) {
    Prepare(R"(<TfrxQuery Name="Q" SQL="SELECT region, month, amount FROM sales"/>
      <TfrxQuery Name="Big" SQL="WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i &lt; 6000) SELECT i FROM n"/>
      <TfrxReportPage Name="P"><TfrxReportSummary Name="S" Top="0" Height="10">)" + c.view +
                R"(</TfrxReportSummary></TfrxReportPage>)",
            false);
    EXPECT_NE(report_.ErrorsText().find(c.message), std::string::npos) << report_.ErrorsText();
  }
}

TEST_F(CrossTabReportTest, TemplatesKeepEveryCrossTabProperty) {
  // "&#10;" separates several fields or functions within one attribute.
  const std::string view =
      R"(<TfrxDBCrossView Name="X" DataSet="Q" RowFields="a&#10;b" ColumnFields="c" CellFields="v&#10;w" CellFunctions="cfAvg&#10;cfMax" RowSort="soDescending" ColumnSort="soNone" ShowRowTotal="False" ShowColumnSubtotals="False" TotalText="Sub" GrandTotalText="All" HeaderFont.Style="fsItalic" CellFormat.Kind="fkNumeric" CellFormat.FormatStr="%2.2f" ShowBorder="False" MinCellWidth="10" RepeatHeaders="False"/>)";
  report_.LoadFromString(R"(<?xml version="1.0"?><TfrxReport><TfrxReportPage Name="P"><TfrxReportSummary Name="S">)" +
                         view + "</TfrxReportSummary></TfrxReportPage></TfrxReport>");
  const std::string once = report_.SaveToString();
  auto* x = dynamic_cast<TfrxDBCrossView*>(report_.FindObject("X"));
  ASSERT_TRUE(x);
  EXPECT_EQ(x->Functions(), (std::vector<TfrxCrossFunction>{TfrxCrossFunction::cfAvg, TfrxCrossFunction::cfMax}));
  EXPECT_EQ(x->RowSort, TfrxCrossSort::soDescending);
  EXPECT_FALSE(x->RepeatHeaders);
  EXPECT_EQ(x->HeaderFont.Style, fsItalic);
  // An empty UnknownAttributes shows that every attribute in the view was recognised rather than
  // just carried through.
  EXPECT_TRUE(x->UnknownAttributes.empty());
  // Loading the saved text and saving again must reproduce it exactly.
  report_.LoadFromString(once);
  EXPECT_EQ(report_.SaveToString(), once);
}

}  // namespace
}  // namespace rs::engine
