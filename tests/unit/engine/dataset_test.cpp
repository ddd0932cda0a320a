#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "engine/data/dataset.h"
#include "engine/data/row_store.h"
#include "engine/model/memo_view.h"
#include "engine/model/query.h"
#include "engine/model/report.h"
#include "engine/prepared/prepared_pages.h"
#include "engine/report_error.h"
#include "platform/database_registry.h"

namespace rs::engine {
namespace {

namespace fs = std::filesystem;

// A folder of its own for the temporary files, removed at the end.
struct ScratchFolder {
  fs::path path = fs::temp_directory_path() / ("dataset_test_" + std::to_string(getpid()));
  ScratchFolder() { fs::create_directories(path); }
  ~ScratchFolder() { fs::remove_all(path); }
};

// Every kind of value, with the edges of the encoding: varint lengths, negative numbers, bytes
// that look like tags, an empty text, a long one.
std::vector<Value> RowOf(size_t i) {
  return {Value::Integer(static_cast<int64_t>(i) * 1000003 - 500000000),
          Value::Text(i % 7 == 0 ? std::string() : "row " + std::to_string(i) + " 台北" + std::string(i % 200, 'x')),
          Value::Float(i * 0.25 - 3.5),
          Value::FromDecimal(Decimal{-static_cast<int64_t>(i) * 12345}),
          Value::Date(DateTime{45000.5 + static_cast<double>(i)}),
          i % 3 ? Value::Boolean(i % 2 == 0) : Value(),
          Value::FromBlob(std::string("\0\1\2\x80\xff", 5) + std::to_string(i)),
          Value::Integer(i % 2 ? INT64_MIN : INT64_MAX)};
}

TEST(RowStoreTest, RowsComeBackExactlyFromMemoryAndFromTheFileInAnyOrder) {
  struct Case {
    const char* name;
    size_t limit;
    bool spills;
  };
  for (const Case& c : {Case{"no limit", 0, false}, Case{"200 kB", 200 * 1024, true}, Case{"1 byte", 1, true}}) {
    SCOPED_TRACE(c.name);
    ScratchFolder scratch;
    RowStore store;
    store.SetMemoryLimit(c.limit, scratch.path.string());
    const size_t rows = 5000;
    for (size_t i = 0; i < rows; ++i) store.Append(RowOf(i));
    ASSERT_EQ(store.Count(), rows);
    EXPECT_EQ(store.FileBlocks() > 0, c.spills);
    if (c.limit) EXPECT_LE(store.MemoryBytes(), c.limit);
    EXPECT_TRUE(fs::is_empty(scratch.path));  // the file has no name
    // Backwards, then jumping between the first and the last blocks: the cache of blocks read
    // back must never hand out another block's rows.
    for (size_t i = rows; i-- > 0;)
      for (size_t col = 0; col < 8; ++col) ASSERT_EQ(store.Get(i, col), RowOf(i)[col]) << i << " " << col;
    for (size_t i : {size_t{0}, rows - 1, size_t{1}, rows - 2, size_t{2500}, size_t{0}})
      EXPECT_EQ(store.Get(i, 1), RowOf(i)[1]) << i;
    EXPECT_TRUE(store.Get(3, 8).IsNull());  // no such column
    store.Clear();
    EXPECT_EQ(store.Count(), 0u);
    store.Append(RowOf(9));
    EXPECT_EQ(store.Get(0, 1), RowOf(9)[1]);
  }
}

TEST(RowStoreTest, UnusableFolderIsAReportError) {
  RowStore store;
  store.SetMemoryLimit(1, "/nonexistent/folder");
  EXPECT_THROW(
      for (size_t i = 0; i < 5000; ++i) store.Append(RowOf(i)), ReportError);
}

// A dataset over a real SQLite database of `rows` rows (id 1..rows), fetched through its query.
class DataSetQueryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::remove(path_);
    connection_ = db::OpenConnection({"sqlite3", path_.string()});
    connection_->Execute("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT)", {});
    connection_->Execute(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
        "INSERT INTO t SELECT i, 'name ' || i FROM n",
        {});
  }
  void TearDown() override {
    connection_.reset();
    std::filesystem::remove(path_);
  }
  void Open(DataSet& dataset, const std::string& sql) {
    TfrxQuery query;
    query.Name = dataset.Name();
    query.SQL = sql;
    OpenQuery(dataset, query, *connection_, {});
  }

  fs::path path_ = fs::temp_directory_path() / ("dataset_test_" + std::to_string(getpid()) + ".sqlite");
  std::unique_ptr<db::Connection> connection_;
};

TEST_F(DataSetQueryTest, RowsAreFetchedInBatchesAsTheCursorReachesThem) {
  DataSet dataset("Q");
  Open(dataset, "SELECT id, name FROM t ORDER BY id");
  ASSERT_TRUE(dataset.Active());
  EXPECT_EQ(dataset.Columns(), (std::vector<std::string>{"id", "name"}));
  EXPECT_EQ(dataset.FieldValue("ID"), Value::Integer(1));
  const size_t first_batch = dataset.Rows().Count();
  EXPECT_GT(first_batch, 0u);
  EXPECT_LT(first_batch, 5000u);  // not all before the first row is read
  dataset.SetRecNo(first_batch);  // the look one row beyond what was fetched
  EXPECT_EQ(dataset.FieldValue("name"), Value::Text("name " + std::to_string(first_batch + 1)));
  EXPECT_EQ(dataset.RecordCount(), 5000u);  // fetches the rest
  dataset.SetRecNo(4999);
  EXPECT_EQ(dataset.FieldValue("id"), Value::Integer(5000));
  dataset.Next();
  EXPECT_TRUE(dataset.Eof());
  EXPECT_TRUE(dataset.FieldValue("id").IsNull());
  dataset.First();  // a second pass from the start
  EXPECT_FALSE(dataset.Eof());
  EXPECT_EQ(dataset.FieldValue("name"), Value::Text("name 1"));
  EXPECT_THROW(dataset.FieldValue("missing"), ReportError);
}

TEST_F(DataSetQueryTest, EmptyResultsAndClosingHalfWay) {
  DataSet dataset("Q");
  Open(dataset, "SELECT id, name FROM t WHERE id < 0");
  EXPECT_TRUE(dataset.Eof());
  EXPECT_EQ(dataset.RecordCount(), 0u);
  EXPECT_EQ(dataset.Columns().size(), 2u);  // named even without rows
  Open(dataset, "SELECT id FROM t ORDER BY id");
  EXPECT_TRUE(dataset.HasRow(10));
  dataset.Close();  // the statement goes with it, before the connection does
  EXPECT_FALSE(dataset.Active());
  EXPECT_TRUE(dataset.Eof());
}

TEST_F(DataSetQueryTest, AnErrorInALaterBatchNamesTheQuery) {
  DataSet dataset("Late");
  // abs() of the smallest integer overflows: SQLite fails at row 3000, long after the first batch.
  Open(dataset, "SELECT CASE WHEN id < 3000 THEN id ELSE abs(-9223372036854775807 - 1) END AS v FROM t ORDER BY id");
  EXPECT_EQ(dataset.FieldValue("v"), Value::Integer(1));
  try {
    dataset.RecordCount();
    FAIL() << "the overflow went unnoticed";
  } catch (const ReportError& e) {
    EXPECT_NE(std::string(e.what()).find("query Late: "), std::string::npos) << e.what();
  }
}

// Each declared column type with values of every storage class SQLite lets it hold, nulls, a
// computed column and a boolean one: the first row (read when the statement starts) and the rows
// fetched after it must come out alike, as the database's typed values.
TEST_F(DataSetQueryTest, SqliteValuesKeepTheirTypesOnEveryRow) {
  connection_->Execute("CREATE TABLE v (k INTEGER, i INTEGER, t TEXT, d DATE, r REAL, b BLOB, f BOOLEAN, n NUMERIC)", {});
  const char* const rows[] = {
      "1, 7, 'text', '2020-01-31', 1.5, x'00ff41', 1, 2.50",
      "2, NULL, NULL, NULL, NULL, NULL, NULL, NULL",
      "3, 'abc', 42, '2021-02-03 04:05:06', 'x', 'text', 'true', 'n/a'",
      "4, 9223372036854775807, '', '1999-12-31', 3, 2.5, 0, 7",
  };
  for (const char* row : rows) connection_->Execute(std::string("INSERT INTO v VALUES (") + row + ")", {});
  struct Case {
    const char* field;
    std::vector<Value> values;  // row by row
  } cases[] = {
      {"i", {Value::Integer(7), Value(), Value::Text("abc"), Value::Integer(INT64_MAX)}},
      {"t", {Value::Text("text"), Value(), Value::Text("42"), Value::Text("")}},
      {"d", {Value::Date(FromCivil({2020, 1, 31, 0, 0, 0})), Value(), Value::Date(FromCivil({2021, 2, 3, 4, 5, 6})),
             Value::Date(FromCivil({1999, 12, 31, 0, 0, 0}))}},
      {"r", {Value::Float(1.5), Value(), Value::Text("x"), Value::Float(3)}},
      {"b", {Value::FromBlob(std::string("\0\xff" "A", 3)), Value(), Value::FromBlob("text"), Value::FromBlob("2.5")}},
      {"f", {Value::Boolean(true), Value(), Value::Boolean(true), Value::Boolean(false)}},
      {"n", {Value::Float(2.5), Value(), Value::Text("n/a"), Value::Float(7)}},  // numbers as floats
      {"twice", {Value::Integer(14), Value(), Value::Integer(0), Value::Float(1.8446744073709552e19)}},
  };
  for (const char* order : {"k", "-k"}) {  // each row once first and once fetched later
    SCOPED_TRACE(order);
    DataSet dataset("V");
    Open(dataset, std::string("SELECT k, i, t, d, r, b, f, n, i * 2 AS twice FROM v ORDER BY ") + order);
    for (size_t row = 0; row < 4; ++row) {
      dataset.SetRecNo(row);
      const size_t k = static_cast<size_t>(dataset.FieldValue("k").AsInteger()) - 1;
      for (const Case& c : cases) {
        const Value v = dataset.FieldValue(c.field);
        EXPECT_EQ(v.kind(), c.values[k].kind()) << c.field << " of row " << k + 1 << ": " << v.AsText();
        EXPECT_EQ(v.AsText(), c.values[k].AsText()) << c.field << " of row " << k + 1;
      }
    }
  }
}

// Groups whose ends fall on the edges of the fetched batches and of the blocks in the file, with
// the rows in a file (1 MB budget): the look one row ahead and the second pass (TotalPages#) must
// see the same rows as with everything in memory.
TEST_F(DataSetQueryTest, BandEngineWalksFetchedAndSpilledRowsLikeRowsInMemory) {
  db::ConnectionRegistry registry;
  registry.Register("test", {"sqlite3", path_.string()});
  ScratchFolder scratch;
  auto run = [&](bool file_cache) {
    TfrxReport report;
    report.LoadFromString(
        R"(<TfrxReport ReportOptions.ConnectionName="test" EngineOptions.SilentMode="True" EngineOptions.MaxMemSize="1"
             EngineOptions.TempDir=")" + scratch.path.string() + R"(" EngineOptions.UseFileCache=")" +
        (file_cache ? "True" : "False") + R"(">
        <TfrxQuery Name="Q" SQL="SELECT id, id / 512 AS g, name || printf('%0300d', 0) AS long_name FROM t ORDER BY id"/>
        <TfrxReportPage Name="P">
          <TfrxGroupHeader Name="GH" Top="0" Height="20" Condition="Q.&quot;g&quot;">
            <TfrxMemoView Name="H" Width="200" Height="20" Text="group [Q.g] page [Page#] of [TotalPages#]"/>
          </TfrxGroupHeader>
          <TfrxMasterData Name="MD" Top="30" Height="20" DataSet="Q">
            <TfrxMemoView Name="L" Width="300" Height="20" Text="[Line#] [Q.id]"/>
          </TfrxMasterData>
          <TfrxGroupFooter Name="GF" Top="60" Height="20">
            <TfrxMemoView Name="S" Width="200" Height="20" Text="[COUNT(MD)] rows, sum [SUM(&lt;Q.id&gt;)]"/>
          </TfrxGroupFooter>
        </TfrxReportPage></TfrxReport>)");
    report.SetConnections(&registry);
    EXPECT_TRUE(report.PrepareReport()) << report.ErrorsText();
    std::vector<std::string> texts;
    for (size_t i = 0; i < report.PreparedPages().Count(); ++i)
      ForEachDescendant(*report.PreparedPages().GetPage(i), [&](const TfrxComponent& c) {
        if (auto* memo = dynamic_cast<const TfrxMemoView*>(&c)) texts.push_back(memo->Text);
      });
    return texts;
  };
  const std::vector<std::string> in_memory = run(false);
  const std::vector<std::string> in_files = run(true);
  EXPECT_EQ(in_files, in_memory);
  // 5000 rows in groups of 512 (the first of 511): ten groups, each closed by its own footer.
  std::vector<std::string> footers;
  for (const std::string& t : in_memory)
    if (t.find(" rows, sum ") != std::string::npos) footers.push_back(t);
  ASSERT_EQ(footers.size(), 10u);
  EXPECT_EQ(footers[0], "511 rows, sum 130816");
  EXPECT_EQ(footers[1], "512 rows, sum " + std::to_string((512 + 1023) * 512 / 2));
  EXPECT_EQ(footers[9], "393 rows, sum " + std::to_string((4608 + 5000) * 393 / 2));
  EXPECT_TRUE(fs::is_empty(scratch.path));
}

}  // namespace
}  // namespace rs::engine
