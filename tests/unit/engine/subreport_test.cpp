// Subreports: another page printed inline at the subreport's place, with the parent's record,
// side by side, and continuing across pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <unistd.h>

#include "engine/layout/text_measurer.h"
#include "engine/model/memo_view.h"
#include "engine/model/report.h"
#include "engine/prepared/prepared_pages.h"
#include "platform/database_registry.h"

namespace rs::engine {
namespace {

// Each test gets its own SQLite file named by process id. The file is removed first, so the CREATE
// TABLE statements run on a fresh database. Ann (id 1) has orders 1, 2 and 4 of 10, 20 and 30, Bob
// (id 2) has order 3 of 5, and Cid (id 3) has none. The connection goes into a registry owned by
// the fixture, not the global one.
class SubreportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = std::filesystem::temp_directory_path() / ("subreport_" + std::to_string(getpid()) + ".sqlite");
    std::filesystem::remove(path_);
    auto db = db::OpenConnection({"sqlite3", path_.string()});
    for (const char* sql : {
             "CREATE TABLE customers (id INTEGER PRIMARY KEY, name VARCHAR(40))",
             "CREATE TABLE orders (id INTEGER PRIMARY KEY, customer_id INTEGER, amount INTEGER)",
             "INSERT INTO customers VALUES (1, 'Ann'), (2, 'Bob'), (3, 'Cid')",
             "INSERT INTO orders VALUES (1, 1, 10), (2, 1, 20), (3, 2, 5), (4, 1, 30)",
         })
      db->Execute(sql, {});
    registry_.Register("test", {"sqlite3", path_.string()});
    report_.SetTextMeasurer(std::make_shared<FixedWidthMeasurer>());
  }
  void TearDown() override { std::filesystem::remove(path_); }

  struct Item {
    std::string name, text;
    double left, top;
  };
  // Wraps the given pages in a report with two queries. C lists the customers. O lists the orders
  // of the customer on C's current record, through parameter cid bound to <C."id">. The result
  // holds every memo of each prepared page with its absolute position, in the order
  // ForEachDescendant visits them. Tests that expect a failure pass false and read ErrorsText
  // afterwards.
  std::vector<std::vector<Item>> Prepare(const std::string& pages, bool expect_success = true) {
    report_.LoadFromString(
        R"(<?xml version="1.0"?><TfrxReport ReportOptions.ConnectionName="test" EngineOptions.SilentMode="True">
        <TfrxQuery Name="C" SQL="SELECT id, name FROM customers ORDER BY id"/>
        <TfrxQuery Name="O" SQL="SELECT id, amount FROM orders WHERE customer_id = :cid ORDER BY id">
          <TfrxQueryParam Name="cid" Expression="&lt;C.&quot;id&quot;&gt;" DataType="ptInteger"/>
        </TfrxQuery>)" + pages + "</TfrxReport>");
    // The registry is handed over after loading and before PrepareReport.
    report_.SetConnections(&registry_);
    EXPECT_EQ(report_.PrepareReport(), expect_success) << report_.ErrorsText();
    std::vector<std::vector<Item>> out;
    for (size_t i = 0; i < report_.PreparedPages().Count(); ++i) {
      auto page = report_.PreparedPages().GetPage(i);
      std::vector<Item> items;
      ForEachDescendant(*page, [&](const TfrxComponent& c) {
        if (auto* memo = dynamic_cast<const TfrxMemoView*>(&c)) items.push_back({memo->Name, memo->Text, memo->AbsLeft(), memo->AbsTop()});
      });
      out.push_back(items);
    }
    return out;
  }

  // Expected positions are offsets from the printable origin of the page named Main, which every
  // test here defines.
  double Left() const { return dynamic_cast<const TfrxReportPage*>(report_.FindObject("Main"))->PrintableLeft(); }
  double Top() const { return dynamic_cast<const TfrxReportPage*>(report_.FindObject("Main"))->PrintableTop(); }

  std::filesystem::path path_;
  db::ConnectionRegistry registry_;
  TfrxReport report_;
};

// The orders of the current customer, one line each, with a footer total.
const char* const kOrdersPage = R"(
  <TfrxReportPage Name="OrdersPage">
    <TfrxMasterData Name="OrderRow" Top="0" Height="10" DataSet="O">
      <TfrxMemoView Name="Order" Left="2" Width="80" Height="10" Text="[C.name] #[O.id]"/>
    </TfrxMasterData>
    <TfrxFooter Name="OrdersFooter" Top="20" Height="10">
      <TfrxMemoView Name="Sum" Width="80" Height="10" Text="sum [SUM(&lt;O.amount&gt;, OrderRow)]"/>
    </TfrxFooter>
  </TfrxReportPage>)";

// The subreport's page prints inside each customer band at the subreport's Left 40 and Top 12,
// with O reopened for that customer. The band grows to fit what the subreport printed.
TEST_F(SubreportTest, APagePrintsInlineAtTheSubreportWithTheParentsRecord) {
  auto pages = Prepare(R"(
    <TfrxReportPage Name="Main">
      <TfrxMasterData Name="Customer" Top="0" Height="30" DataSet="C">
        <TfrxMemoView Name="Name" Width="50" Height="10" Text="[C.name]"/>
        <TfrxSubreport Name="Sub" Left="40" Top="12" Width="100" Height="5" Page="OrdersPage"/>
      </TfrxMasterData>
    </TfrxReportPage>)" + std::string(kOrdersPage));
  ASSERT_EQ(pages.size(), 1u) << "the subreport's page does not print on its own";
  std::vector<std::string> texts;
  for (const Item& i : pages[0]) texts.push_back(i.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"Ann", "Ann #1", "Ann #2", "Ann #4", "sum 60", "Bob", "Bob #3", "sum 5", "Cid"}))
      << "Cid has no orders: his band keeps its height and shows no lines";
  // Order memos sit at the subreport's Left 40 plus their own Left 2, hence x + 42; the footer's
  // memo has no Left, hence x + 40. Ann's lines start at the subreport's Top 12, each 10 below the
  // last, and her footer follows the third at 42.
  const double x = Left(), y = Top();
  // Ann's band: 12 + three lines and the footer (40) = 52 high; the lines at the subreport's place.
  const std::map<std::string, std::pair<double, double>> places = {
      {"Ann", {x, y}},
      {"Ann #1", {x + 42, y + 12}},
      {"Ann #4", {x + 42, y + 32}},
      {"sum 60", {x + 40, y + 42}},
      {"Bob", {x, y + 52}},
      {"Bob #3", {x + 42, y + 64}},
  };
  // Only the texts listed in places are checked; the others are skipped.
  for (const Item& i : pages[0]) {
    auto it = places.find(i.text);
    if (it == places.end()) continue;
    EXPECT_DOUBLE_EQ(i.left, it->second.first) << i.text;
    EXPECT_DOUBLE_EQ(i.top, it->second.second) << i.text;
  }
  // Bob's band grows to 12 + 20 = 32 (below its height of 30 + ...): Cid follows 52 + 32 below.
  for (const Item& i : pages[0]) {
    if (i.text == "Cid") EXPECT_DOUBLE_EQ(i.top, y + 52 + 32);
  }
}

// Both subreports start at the band's top, one at x and one at x + 200, and each prints on its
// own. Names runs over all of C, with Ann at 0, Bob at 10 and Cid at 20, while OrdersPage prints
// the orders of C's first record.
TEST_F(SubreportTest, SubreportsSideBySideGrowTheBandToTheTallerOne) {
  auto pages = Prepare(R"(
    <TfrxReportPage Name="Main">
      <TfrxReportTitle Name="Title" Top="0" Height="10">
        <TfrxSubreport Name="Left" Left="0" Top="0" Width="100" Height="5" Page="OrdersPage"/>
        <TfrxSubreport Name="Right" Left="200" Top="0" Width="100" Height="5" Page="Names"/>
      </TfrxReportTitle>
      <TfrxReportSummary Name="End" Top="20" Height="10"><TfrxMemoView Name="E" Width="50" Height="10" Text="end"/></TfrxReportSummary>
    </TfrxReportPage>
    <TfrxReportPage Name="Names">
      <TfrxMasterData Name="NameRow" Top="0" Height="10" DataSet="C"><TfrxMemoView Name="N" Width="50" Height="10" Text="[C.name]"/></TfrxMasterData>
    </TfrxReportPage>)" + std::string(kOrdersPage));
  ASSERT_EQ(pages.size(), 1u);
  const double x = Left(), y = Top();
  std::map<std::string, std::pair<double, double>> at;
  // Every text on this page is distinct, so a map from text to position loses nothing.
  for (const Item& i : pages[0]) at[i.text] = {i.left, i.top};
  // The title prints before any customer record: C is on its first record (Ann) for the orders.
  EXPECT_EQ(at.at("Ann #1"), std::make_pair(x + 2, y));
  EXPECT_EQ(at.at("sum 60"), std::make_pair(x, y + 30));
  EXPECT_EQ(at.at("Ann"), std::make_pair(x + 200, y));
  EXPECT_EQ(at.at("Cid"), std::make_pair(x + 200, y + 20));
  EXPECT_DOUBLE_EQ(at.at("end").second, y + 40);  // below the taller (orders: 40 high)
}

// A page 30 mm high with no margins leaves 30 × 96 / 25.4 ≈ 113.39 units. The subreport starts 5
// below the top, so the first page fits 8 lines of 13 (5 + 104 = 109); a ninth would end at 122.
// All 40 lines must appear once and in order, never overlapping the line above or crossing the
// bottom.
TEST_F(SubreportTest, ALongSubreportContinuesOnTheNextPagesBetweenItsLines) {
  auto pages = Prepare(R"(
    <TfrxReportPage Name="Main" PaperHeight="30" TopMargin="0" BottomMargin="0">
      <TfrxReportTitle Name="Title" Top="0" Height="10">
        <TfrxMemoView Name="T" Width="50" Height="10" Text="title"/>
        <TfrxSubreport Name="Sub" Left="0" Top="5" Width="100" Height="5" Page="Lines"/>
      </TfrxReportTitle>
    </TfrxReportPage>
    <TfrxReportPage Name="Lines">
      <TfrxMasterData Name="L" Top="0" Height="13" RowCount="40"><TfrxMemoView Name="N" Width="50" Height="13" Text="line [Line#]"/></TfrxMasterData>
    </TfrxReportPage>)");
  // 30 mm = 113.4 units a page: the first holds 8 lines below the title, the others 8 each.
  ASSERT_GE(pages.size(), 5u);
  int expected = 1;
  // 3.7795275591 is 96 / 25.4, the units per millimetre.
  const double bottom = 30 * 3.7795275591;
  for (const auto& page : pages) {
    // The -1 lets the first line of each page pass; the 1e-6 absorbs rounding in the positions.
    double last_bottom = -1;
    for (const Item& i : page) {
      if (i.name != "N") continue;
      EXPECT_EQ(i.text, "line " + std::to_string(expected++));
      EXPECT_GE(i.top, last_bottom - 1e-6) << i.text << " overlaps the line above";
      EXPECT_LE(i.top + 13, bottom + 1e-6) << i.text << " is cut by the page's bottom";
      last_bottom = i.top + 13;
    }
  }
  EXPECT_EQ(expected, 41);
}

// The cross-tab's DataSet O is reopened for each customer, so each subreport prints a table of
// that customer's orders only, with a row header built from C's current name. The filter on the
// name X keeps only the memos the cross view printed.
TEST_F(SubreportTest, ACrossTabInASubreportTotalsTheParentsRecords) {
  auto pages = Prepare(R"(
    <TfrxReportPage Name="Main">
      <TfrxMasterData Name="Customer" Top="0" Height="10" DataSet="C">
        <TfrxMemoView Name="Name" Width="50" Height="10" Text="[C.name]"/>
        <TfrxSubreport Name="Sub" Left="60" Top="0" Width="100" Height="5" Page="Table"/>
      </TfrxMasterData>
    </TfrxReportPage>
    <TfrxReportPage Name="Table">
      <TfrxReportTitle Name="T" Top="0" Height="10">
        <TfrxCrossView Name="X" DataSet="O" RowFields="'orders of ' + &lt;C.&quot;name&quot;&gt;" ColumnFields="O.id" CellFields="O.amount" CellHeight="10"/>
      </TfrxReportTitle>
    </TfrxReportPage>)");
  ASSERT_EQ(pages.size(), 1u);
  std::vector<std::string> texts;
  for (const Item& i : pages[0])
    if (i.name == "X") texts.push_back(i.text);
  // Corner, Ann's three orders and the total; the row headers; the values row by row. Then
  // Bob's table (his order, not Ann's again), and for Cid (no orders) nothing but the totals.
  const std::vector<std::string> ann = {"", "1", "2", "4", "Grand Total", "orders of Ann", "Grand Total",
                                        "10", "20", "30", "60", "10", "20", "30", "60"};
  // Each ASSERT_GE keeps the slice below within texts; only Ann's and Bob's tables are compared.
  ASSERT_GE(texts.size(), ann.size());
  EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + ann.size()), ann);
  const std::vector<std::string> bob = {"", "3", "Grand Total", "orders of Bob", "Grand Total", "5", "5", "5", "5"};
  ASSERT_GE(texts.size(), ann.size() + bob.size());
  EXPECT_EQ(std::vector<std::string>(texts.begin() + ann.size(), texts.begin() + ann.size() + bob.size()), bob);
}

// Both Prepare calls expect PrepareReport to fail, and each error names the subreport that points
// at the bad page. Lost points at a page name that does not exist. Again, not Sub, is named for
// the loop, because Loop's own subreport prints Loop.
TEST_F(SubreportTest, AMissingOrSelfPrintingPageIsAnErrorNamingTheSubreport) {
  Prepare(R"(<TfrxReportPage Name="Main"><TfrxReportTitle Name="T" Height="10">
      <TfrxSubreport Name="Lost" Page="Nowhere"/></TfrxReportTitle></TfrxReportPage>)",
          false);
  EXPECT_NE(report_.ErrorsText().find("Lost: there is no report page named \"Nowhere\""), std::string::npos)
      << report_.ErrorsText();
  Prepare(R"(<TfrxReportPage Name="Main"><TfrxReportTitle Name="T" Height="10"><TfrxSubreport Name="Sub" Page="Loop"/></TfrxReportTitle></TfrxReportPage>
      <TfrxReportPage Name="Loop"><TfrxReportTitle Name="T2" Height="10">
      <TfrxSubreport Name="Again" Page="Loop"/></TfrxReportTitle></TfrxReportPage>)",
          false);
  EXPECT_NE(report_.ErrorsText().find("Again: page Loop would print itself through its subreports"), std::string::npos) << report_.ErrorsText();
}

}  // namespace
}  // namespace rs::engine
