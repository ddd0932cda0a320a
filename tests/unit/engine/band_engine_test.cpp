/*
 * Runs the band engine end to end against a real SQLite file. The fixture creates the database and
 * registers it as the connection "test"; Prepare wraps a template body in a report root that names
 * that connection and turns on silent mode, prepares it, checks success against the expectation
 * and returns each prepared page's memo texts in tree order. Tests compare those texts with what
 * grouping, master–detail, page and column breaks, keep and split options, dialogs and query
 * parameters must print, and also check positions, serialized pages, the outline and error
 * messages.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <unistd.h>

#include "engine/layout/text_measurer.h"
#include "engine/model/band.h"
#include "engine/model/dialog_page.h"
#include "engine/model/memo_view.h"
#include "engine/model/report.h"
#include "engine/model/views.h"
#include "engine/prepared/fp3.h"
#include "engine/prepared/prepared_pages.h"
#include "engine/report_error.h"
#include "platform/database_registry.h"
#include "platform/fonts/utf8.h"

namespace rs::engine {
namespace {

// A small real SQLite database: three customers, orders with amounts, one customer without orders.
class BandEngineTest : public ::testing::Test {
 protected:
  // The process id keeps parallel runs from sharing one file, and the remove clears a file left by
  // an aborted run, so every CREATE TABLE starts on an empty database.
  void SetUp() override {
    path_ = std::filesystem::temp_directory_path() / ("band_engine_" + std::to_string(getpid()) + ".sqlite");
    std::filesystem::remove(path_);
    // Dora (id 4) has no orders; per customer the amounts total 30.5, 5.25 and 101. The shipment
    // dates span a year end for the date parameter cases.
    auto db = db::OpenConnection({"sqlite3", path_.string()});
    for (const char* sql : {
             "CREATE TABLE customers (id INTEGER PRIMARY KEY, name VARCHAR(40), country VARCHAR(20))",
             "CREATE TABLE orders (id INTEGER PRIMARY KEY, customer_id INTEGER, amount NUMERIC(10,2))",
             "INSERT INTO customers VALUES (1, 'Ann', 'DE'), (2, 'Bob', 'DE'), (3, '陳大文', 'TW'), (4, 'Dora', 'TW')",
             "INSERT INTO orders VALUES (1, 1, 10.5), (2, 1, 20), (3, 2, 5.25), (4, 3, 100), (5, 3, 1)",
             "CREATE TABLE shipments (id INTEGER PRIMARY KEY, d DATE)",
             "INSERT INTO shipments VALUES (1, '2023-12-30'), (2, '2023-12-31'), (3, '2024-01-01')",
         })
      db->Execute(sql, {});
    // The name must match ReportOptions.ConnectionName in the root element that Prepare writes.
    registry_.Register("test", {"sqlite3", path_.string()});
  }
  void TearDown() override { std::filesystem::remove(path_); }

  // Prepares the template in silent mode and returns the texts of every memo, page by page.
  std::vector<std::vector<std::string>> Prepare(const std::string& body, bool expect_success = true) {
    // One report_ serves every call within a test, so each call loads its template over the last;
    // the tests that loop and expect exactly one error per call rely on each preparation
    // reflecting only the newest template.
    report_.LoadFromString(R"(<?xml version="1.0"?><TfrxReport ReportOptions.ConnectionName="test" EngineOptions.SilentMode="True">)" +
                           body + "</TfrxReport>");
    // The registry is handed over after loading and before PrepareReport opens any query.
    report_.SetConnections(&registry_);
    // On a mismatch the recorded errors are printed, which shows why a preparation failed or what
    // it reported.
    EXPECT_EQ(report_.PrepareReport(), expect_success) << report_.ErrorsText();
    std::vector<std::vector<std::string>> pages;
    for (size_t i = 0; i < report_.PreparedPages().Count(); ++i) {
      auto page = report_.PreparedPages().GetPage(i);
      std::vector<std::string> texts;
      // Only memos are collected, in tree order: bands as printed, then the memos within each
      // band, so pictures, barcodes and check boxes add nothing to a page's texts.
      ForEachDescendant(*page, [&](const TfrxComponent& c) {
        if (auto* memo = dynamic_cast<const TfrxMemoView*>(&c)) texts.push_back(memo->Text);
      });
      pages.push_back(texts);
    }
    return pages;
  }

  // The database file; the registry holding the "test" connection; and the report, which still
  // holds the last preparation for the tests that inspect its pages afterwards.
  std::filesystem::path path_;
  db::ConnectionRegistry registry_;
  TfrxReport report_;
};

// The query orders by country then name, so the group header fires at DE and at TW. Line# restarts
// within each group (1 to 3, then 1 to 2); the DE subtotal is 10.5 + 20 + 5.25 = 35.75 over 3
// rows, TW 100 + 1 = 101 over 2, and the summary totals all five rows, 136.75, with a maximum of
// 100. Field references are written both quoted and in angle brackets.
TEST_F(BandEngineTest, GroupsPrintHeadersFootersAndTotals) {
  auto pages = Prepare(R"(
    <TfrxQuery Name="Q" SQL="SELECT c.country, c.name, o.amount FROM customers c JOIN orders o ON o.customer_id = c.id ORDER BY c.country, c.name, o.id"/>
    <TfrxReportPage Name="Page1">
      <TfrxGroupHeader Name="GH" Top="0" Height="20" Condition="Q.&quot;country&quot;">
        <TfrxMemoView Name="H" Width="200" Height="20" Text="Country [Q.&quot;country&quot;]"/>
      </TfrxGroupHeader>
      <TfrxMasterData Name="MD" Top="30" Height="20" DataSet="Q">
        <TfrxMemoView Name="L" Width="300" Height="20" Text="[Line#] [&lt;Q.&quot;name&quot;&gt;] [Q.amount]"/>
      </TfrxMasterData>
      <TfrxGroupFooter Name="GF" Top="60" Height="20">
        <TfrxMemoView Name="S" Width="200" Height="20" Text="Subtotal [SUM(&lt;Q.&quot;amount&quot;&gt;)] in [COUNT(MD)]"/>
      </TfrxGroupFooter>
      <TfrxReportSummary Name="RS" Top="90" Height="20">
        <TfrxMemoView Name="T" Width="200" Height="20" Text="Total [SUM(&lt;Q.amount&gt;, MD)] max [MAX(&lt;Q.amount&gt;)]"/>
      </TfrxReportSummary>
    </TfrxReportPage>)");
  ASSERT_EQ(pages.size(), 1u);
  const std::vector<std::string> expected = {
      "Country DE", "1 Ann 10.5", "2 Ann 20", "3 Bob 5.25", "Subtotal 35.75 in 3",
      "Country TW", "1 陳大文 100", "2 陳大文 1", "Subtotal 101 in 2", "Total 136.75 max 100"};  // Line# per group
  EXPECT_EQ(pages[0], expected);
}

// Orders is reopened for each master row with :cid taken from the current customer.
// PrintIfDetailEmpty keeps Dora, who has no orders, and COUNT(M) counts all four customers.
TEST_F(BandEngineTest, MasterDetailReopensTheDetailForEachMasterRecord) {
  auto pages = Prepare(R"(
    <TfrxQuery Name="Customers" SQL="SELECT id, name FROM customers ORDER BY id"/>
    <TfrxQuery Name="Orders" Master="Customers" SQL="SELECT amount FROM orders WHERE customer_id = :cid ORDER BY id">
      <TfrxQueryParam Name="cid" Expression="&lt;Customers.&quot;id&quot;&gt;"/>
    </TfrxQuery>
    <TfrxReportPage Name="Page1">
      <TfrxMasterData Name="M" Top="0" Height="20" DataSet="Customers" PrintIfDetailEmpty="True">
        <TfrxMemoView Name="N" Width="200" Height="20" Text="[Customers.name]"/>
      </TfrxMasterData>
      <TfrxDetailData Name="D" Top="30" Height="20" DataSet="Orders">
        <TfrxMemoView Name="A" Left="20" Width="200" Height="20" Text="- [Orders.amount]"/>
      </TfrxDetailData>
      <TfrxFooter Name="F" Top="60" Height="20">
        <TfrxMemoView Name="S" Width="200" Height="20" Text="sum [SUM(&lt;Orders.amount&gt;)]"/>
      </TfrxFooter>
      <TfrxReportSummary Name="RS" Top="90" Height="20">
        <TfrxMemoView Name="C" Width="200" Height="20" Text="[COUNT(M)] customers"/>
      </TfrxReportSummary>
    </TfrxReportPage>)");
  ASSERT_EQ(pages.size(), 1u);
  // The footer below the detail band closes the detail: it totals each customer's orders and
  // is left out where a customer has none.
  const std::vector<std::string> expected = {"Ann",  "- 10.5", "- 20",     "sum 30.5", "Bob",
                                             "- 5.25", "sum 5.25", "陳大文", "- 100",    "- 1",
                                             "sum 101", "Dora", "4 customers"};
  EXPECT_EQ(pages[0], expected);
}

TEST_F(BandEngineTest, BreaksPagesAndCountsThemInTwoPasses) {
  // Printable height: 100 mm paper - 2 × 10 mm margins = 80 mm ≈ 302.4 units; the footer takes 20,
  // the header 20, so 262.4 units remain for 30-unit rows: 8 rows per page, 25 rows → 4 pages.
  auto pages = Prepare(R"(
    <TfrxReportPage Name="Page1" PaperHeight="100">
      <TfrxPageHeader Name="PH" Top="0" Height="20">
        <TfrxMemoView Name="PHM" Width="200" Height="20" Text="Header [Page#]"/>
      </TfrxPageHeader>
      <TfrxMasterData Name="MD" Top="30" Height="30" RowCount="25">
        <TfrxMemoView Name="R" Width="200" Height="30" Text="Row [Line#]"/>
      </TfrxMasterData>
      <TfrxPageFooter Name="PF" Top="100" Height="20">
        <TfrxMemoView Name="PFM" Width="200" Height="20" Text="Page [Page#] of [TotalPages#]"/>
      </TfrxPageFooter>
    </TfrxReportPage>)");
  // Rows per page are 8, 8, 8 and 1, so the last page holds Row 25 alone; TotalPages# is known
  // only after the first pass, which is why every footer can read "of 4".
  ASSERT_EQ(pages.size(), 4u);
  for (size_t i = 0; i < pages.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    EXPECT_EQ(pages[i].front(), "Header " + n);
    EXPECT_EQ(pages[i].back(), "Page " + n + " of 4");
  }
  EXPECT_EQ(pages[0].size(), 10u);  // header, 8 rows, footer
  EXPECT_EQ(pages[0][1], "Row 1");
  EXPECT_EQ(pages[3][1], "Row 25");

  // Bands sit inside the printable area and never overlap the footer.
  auto page = report_.PreparedPages().GetPage(0);
  double footer_top = 0, lowest_bottom = 0;
  for (const auto& child : page->Children()) {
    if (child->Name == "PF") footer_top = child->Top;
    else lowest_bottom = std::max(lowest_bottom, child->Top + child->Height);
  }
  EXPECT_LE(lowest_bottom, footer_top);
  // The footer ends at the bottom of the printable area: (100 − 10) mm at 96 units per 25.4 mm is
  // about 340.16 units from the paper's top, 20 of them the footer's own height.
  EXPECT_NEAR(footer_top + 20, (100 - 10) * 96 / 25.4, 1e-6);
}

// Page footer totals count the rows of their own page: the row that no longer fits belongs to
// the next page's total. PrintOnFirstPage hides the footer of the first of several pages, and a
// variable that uses TotalPages# gets the second pass too.
TEST_F(BandEngineTest, PageFootersCountTheirOwnRowsAndKnowTheirPages) {
  // The raw string's x delimiter lets the template hold the )" that closes the variable's
  // expression. Page one has room for 302.4 / 30 = 10 rows and later pages for (302.4 − 20) / 30 =
  // 9, so 20 rows become 10 + 9 + 1 on 3 pages; COUNT(MD) in a footer counts only its own page's
  // rows.
  auto pages = Prepare(R"x(
    <Variables><Variable Name="PageOf" Value="IntToStr(Page#) + '/' + IntToStr(TotalPages#)"/></Variables>
    <TfrxReportPage Name="Page1" PaperHeight="100">
      <TfrxMasterData Name="MD" Top="30" Height="30" RowCount="20">
        <TfrxMemoView Name="R" Width="200" Height="30" Text="Row [Line#]"/>
      </TfrxMasterData>
      <TfrxPageFooter Name="PF" Top="100" Height="20" PrintOnFirstPage="False">
        <TfrxMemoView Name="PFM" Width="200" Height="20" Text="[PageOf] n=[COUNT(MD)]"/>
      </TfrxPageFooter>
    </TfrxReportPage>)x");
  // 302.4 units: ten rows of 30 units on the first page, whose footer is left out and leaves its
  // room to the rows; nine a page below a footer.
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[0].size(), 10u);  // ten rows and no footer
  EXPECT_EQ(pages[0].back(), "Row 10");
  EXPECT_EQ(pages[1].back(), "2/3 n=9");
  EXPECT_EQ(pages[1][0], "Row 11");
  EXPECT_EQ(pages[2].back(), "3/3 n=1");
}

// 40 mm printable is about 151.2 units: title 10, header 20, column header 10 and footer 10 leave
// 111.2, room for five 20-unit rows in each column, so page one takes rows 1 to 10. Page two has
// no title but still five rows a column, so rows 11 to 17 fill five and two. The column header
// repeats at the top of each column.
TEST_F(BandEngineTest, ColumnsFillOneAfterTheOtherBeforeANewPage) {
  // 60 mm paper: room for five rows below the headers in each of two columns.
  auto pages = Prepare(R"(
    <TfrxReportPage Name="Page1" PaperHeight="60" Columns="2">
      <TfrxReportTitle Name="RT" Top="0" Height="10">
        <TfrxMemoView Name="T" Width="400" Height="10" Text="Title"/>
      </TfrxReportTitle>
      <TfrxPageHeader Name="PH" Top="20" Height="20">
        <TfrxMemoView Name="H" Width="400" Height="20" Text="Page [Page#]"/>
      </TfrxPageHeader>
      <TfrxColumnHeader Name="CH" Top="50" Height="10">
        <TfrxMemoView Name="C" Width="100" Height="10" Text="Col"/>
      </TfrxColumnHeader>
      <TfrxMasterData Name="MD" Top="70" Height="20" RowCount="17">
        <TfrxMemoView Name="R" Width="100" Height="20" Text="[Line#]"/>
      </TfrxMasterData>
      <TfrxPageFooter Name="PF" Top="100" Height="10">
        <TfrxMemoView Name="F" Width="400" Height="10" Text="End"/>
      </TfrxPageFooter>
    </TfrxReportPage>)");
  ASSERT_EQ(pages.size(), 2u);
  const std::vector<std::string> first = {"Title", "Page 1", "Col", "1", "2", "3", "4", "5",
                                          "Col", "6", "7", "8", "9", "10", "End"};
  EXPECT_EQ(pages[0], first);
  const std::vector<std::string> second = {"Page 2", "Col", "11", "12", "13", "14", "15", "Col", "16", "17", "End"};
  EXPECT_EQ(pages[1], second);

  auto page = report_.PreparedPages().GetPage(0);
  const double left = page->PrintableLeft();
  // Each column gets half the printable width: 210 mm paper less two 10 mm margins, halved and
  // converted to units.
  const double column = (210 - 20) / 2.0 * kUnitsPerMm;
  // Returns the band holding the nth view of that name in page order, and throws when there is
  // none, so a missing band fails the test instead of returning nothing.
  auto band = [&](const std::string& view_name, int nth) -> const TfrxComponent& {
    int seen = 0;
    for (const auto& b : page->Children())
      for (const auto& v : b->Children())
        if (v->Name == view_name && seen++ == nth) return *b;
    throw std::runtime_error("no " + view_name);
  };
  EXPECT_NEAR(band("T", 0).Left, left, 1e-9);   // title, header and footer span the page
  EXPECT_NEAR(band("F", 0).Left, left, 1e-9);
  EXPECT_NEAR(band("C", 0).Left, left, 1e-9);
  EXPECT_NEAR(band("C", 1).Left, left + column, 1e-9);
  EXPECT_NEAR(band("C", 1).Top, band("C", 0).Top, 1e-9);  // each column starts at the same height
  EXPECT_NEAR(band("R", 0).Left, left, 1e-9);
  EXPECT_NEAR(band("R", 4).Left, left, 1e-9);
  EXPECT_NEAR(band("R", 5).Left, left + column, 1e-9);  // row 6 opens the second column
  EXPECT_NEAR(band("R", 5).Top, band("R", 0).Top, 1e-9);
}

using Pages = std::vector<std::vector<std::string>>;

// Layout options on a 100 mm page (302.4 units printable) with 30-unit bands: ten bands fill a
// page. Rows come from a counting query; every band shows one memo, so a page reads as its texts.
TEST_F(BandEngineTest, LayoutOptionsDecideWhereBandsBreak) {
  // Counts 1 to 12 with a recursive CTE; g is 0 for i up to {SMALL} and 1 above it, so SMALL sets
  // how many rows fall into the first group.
  const std::string numbers = R"(<TfrxQuery Name="Q" SQL="WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i &lt; 12) SELECT i, CASE WHEN i &lt;= {SMALL} THEN 0 ELSE 1 END AS g FROM n"/>)";
  // Each band is 30 units high with one memo of the same height, named after the band plus M, so
  // every band adds exactly one text to its page.
  auto band = [](const char* kind, const char* name, int top, const std::string& attrs, const std::string& text) {
    return "<" + std::string(kind) + " Name=\"" + name + "\" Top=\"" + std::to_string(top) + "\" Height=\"30\" " + attrs +
           "><TfrxMemoView Name=\"" + name + "M\" Width=\"200\" Height=\"30\" Text=\"" + text + "\"/></" + kind + ">";
  };
  // A group header on g, the data band and a group footer; with 302.4 printable units ten of these
  // 30-unit bands fill a page. The 7 in replace is the length of {SMALL}.
  auto grouped = [&](int small, const std::string& group_attrs) {
    std::string q = numbers;
    q.replace(q.find("{SMALL}"), 7, std::to_string(small));
    return q + R"(<TfrxReportPage Name="P" PaperHeight="100">)" +
           band("TfrxGroupHeader", "GH", 0, "Condition=\"Q.g\" " + group_attrs, "H[Q.g]") +
           band("TfrxMasterData", "MD", 40, "DataSet=\"Q\"", "[Q.i]") + band("TfrxGroupFooter", "GF", 80, "", "F") +
           "</TfrxReportPage>";
  };
  auto rows = [](std::initializer_list<const char*> texts) { return std::vector<std::string>(texts.begin(), texts.end()); };
  // With SMALL 4 page one is H0, four rows, F, H1 and three rows, ten bands. With SMALL 9 and
  // ReprintOnNewPage, H0 and nine rows fill page one, so the footer goes to page two under a
  // repeated H0. With KeepTogether and SMALL 7, the second group (header, five rows, footer)
  // cannot fit the one slot left and moves whole; with SMALL 2 it has twelve bands, more than a
  // page, so it stays where it began.
  struct Case {
    const char* name;
    std::string body;
    Pages expected;
  } cases[] = {
      {"a group breaks where the page is full", grouped(4, ""),
       {rows({"H0", "1", "2", "3", "4", "F", "H1", "5", "6", "7"}), rows({"8", "9", "10", "11", "12", "F"})}},
      {"a repeated group header stays above its footer on the next page", grouped(9, "ReprintOnNewPage=\"True\""),
       {rows({"H0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}), rows({"H0", "F", "H1", "10", "11", "12", "F"})}},
      {"a new page for a group under a repeated header makes no empty page",
       [&] {
         // The outer header GA has a constant condition and repeats on every page; GH starts a new
         // page for each group, yet the first group follows GA on page one instead of leaving an
         // empty page, and the last page holds only GA and the group footer.
         std::string q = numbers;
         q.replace(q.find("{SMALL}"), 7, "4");
         return q + R"(<TfrxReportPage Name="P" PaperHeight="100">)" +
                band("TfrxGroupHeader", "GA", 0, "Condition=\"'all'\" ReprintOnNewPage=\"True\"", "A") +
                band("TfrxGroupHeader", "GH", 30, "Condition=\"Q.g\" StartNewPage=\"True\"", "H[Q.g]") +
                band("TfrxMasterData", "MD", 60, "DataSet=\"Q\"", "[Q.i]") + band("TfrxGroupFooter", "GF", 90, "", "F") +
                "</TfrxReportPage>";
       }(),
       {rows({"A", "H0", "1", "2", "3", "4", "F"}), rows({"A", "H1", "5", "6", "7", "8", "9", "10", "11", "12"}),
        rows({"A", "F"})}},
      {"a kept group that does not fit moves whole", grouped(7, "KeepTogether=\"True\""),
       {rows({"H0", "1", "2", "3", "4", "5", "6", "7", "F"}), rows({"H1", "8", "9", "10", "11", "12", "F"})}},
      {"a kept group taller than a page breaks where it started", grouped(2, "KeepTogether=\"True\""),
       {rows({"H0", "1", "2", "F", "H1", "3", "4", "5", "6", "7"}), rows({"8", "9", "10", "11", "12", "F"})}},
      {"a kept group at the top of a page stays", grouped(0, "KeepTogether=\"True\""),
       {rows({"H1", "1", "2", "3", "4", "5", "6", "7", "8", "9"}), rows({"10", "11", "12", "F"})}},
      {"a band moves with its kept child",
       R"(<TfrxReportPage Name="P" PaperHeight="100">)" + band("TfrxReportTitle", "T", 0, "", "T") +
           band("TfrxMasterData", "MD", 40, "RowCount=\"4\" Child=\"C\" KeepChild=\"True\"", "[Line#]") +
           band("TfrxChild", "C", 80, "", "c[Line#]") + "</TfrxReportPage>",
       {rows({"T", "1", "c1", "2", "c2", "3", "c3", "4", "c4"})}},
      {"without KeepChild the child alone goes on",
       R"(<TfrxReportPage Name="P" PaperHeight="100">)" + band("TfrxReportTitle", "T", 0, "", "T") +
           band("TfrxMasterData", "MD", 40, "RowCount=\"5\" Child=\"C\"", "[Line#]") + band("TfrxChild", "C", 80, "", "c[Line#]") +
           "</TfrxReportPage>",
       {rows({"T", "1", "c1", "2", "c2", "3", "c3", "4", "c4", "5"}), rows({"c5"})}},
      {"with KeepChild the band goes on with its child",
       R"(<TfrxReportPage Name="P" PaperHeight="100">)" + band("TfrxReportTitle", "T", 0, "", "T") +
           band("TfrxMasterData", "MD", 40, "RowCount=\"5\" Child=\"C\" KeepChild=\"True\"", "[Line#]") +
           band("TfrxChild", "C", 80, "", "c[Line#]") + "</TfrxReportPage>",
       {rows({"T", "1", "c1", "2", "c2", "3", "c3", "4", "c4"}), rows({"5", "c5"})}},
      {"StartNewPage begins each record on a page of its own",
       R"(<TfrxReportPage Name="P" PaperHeight="100">)" + band("TfrxMasterData", "MD", 0, "RowCount=\"3\" StartNewPage=\"True\"", "[Line#]") +
           "</TfrxReportPage>",
       {rows({"1"}), rows({"2"}), rows({"3"})}},
      {"a page printed on the previous page goes on below it",
       R"(<TfrxReportPage Name="P1" PaperHeight="100">)" + band("TfrxMasterData", "A", 0, "RowCount=\"8\"", "a[Line#]") +
           R"(</TfrxReportPage><TfrxReportPage Name="P2" PaperHeight="100" PrintOnPreviousPage="True">)" +
           band("TfrxReportTitle", "T", 0, "", "T2") + band("TfrxMasterData", "B", 40, "RowCount=\"3\"", "b[Line#]") +
           "</TfrxReportPage>",
       {rows({"a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "T2", "b1"}), rows({"b2", "b3"})}},
      {"without PrintOnPreviousPage the next report page starts a page",
       R"(<TfrxReportPage Name="P1" PaperHeight="100">)" + band("TfrxMasterData", "A", 0, "RowCount=\"2\"", "a[Line#]") +
           R"(</TfrxReportPage><TfrxReportPage Name="P2" PaperHeight="100">)" +
           band("TfrxMasterData", "B", 40, "RowCount=\"1\"", "b[Line#]") + "</TfrxReportPage>",
       {rows({"a1", "a2"}), rows({"b1"})}},
  };
  // The child cases count bands the same way: the title and four rows with their children make
  // nine bands; five make eleven, so without KeepChild c5 goes on alone and with it row 5 moves
  // together with c5. With PrintOnPreviousPage, eight a-rows plus T2 and b1 fill the first page.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Prepare(c.body), c.expected);
  }
}

// Paper of 80 mm gives 226.8 printable units; the 90-unit title leaves four 30-unit bands on page
// one and seven on later pages. Without options Dora is left out because she has no orders.
TEST_F(BandEngineTest, KeptMasterMovesWithItsDetailsAndEmptyMastersAreLeftOut) {
  // Customers 1..4 with 2, 1, 2 and 0 orders; 30-unit bands, ten to a page after the title.
  auto body = [](const std::string& master_attrs) {
    return R"(<TfrxQuery Name="C" SQL="SELECT id, name FROM customers ORDER BY id"/>
      <TfrxQuery Name="O" SQL="SELECT amount FROM orders WHERE customer_id = :cid ORDER BY id">
        <TfrxQueryParam Name="cid" Expression="&lt;C.&quot;id&quot;&gt;"/>
      </TfrxQuery>
      <TfrxReportPage Name="P" PaperHeight="80">
        <TfrxReportTitle Name="T" Top="0" Height="90"><TfrxMemoView Name="TM" Width="100" Height="20" Text="T"/></TfrxReportTitle>
        <TfrxMasterData Name="M" Top="100" Height="30" DataSet="C" )" + master_attrs + R"(>
          <TfrxMemoView Name="N" Width="200" Height="30" Text="[C.name]"/>
        </TfrxMasterData>
        <TfrxDetailData Name="D" Top="140" Height="30" DataSet="O">
          <TfrxMemoView Name="A" Width="200" Height="30" Text="[O.amount]"/>
        </TfrxDetailData>
      </TfrxReportPage>)";
  };
  // 80 mm paper: 226.8 units printable; the title takes 90, so four bands fit below it.
  EXPECT_EQ(Prepare(body("")), (Pages{{"T", "Ann", "10.5", "20", "Bob"}, {"5.25", "陳大文", "100", "1"}}));
  // KeepTogether moves Bob to page two together with his 5.25 instead of leaving him alone at the
  // bottom of page one.
  EXPECT_EQ(Prepare(body("KeepTogether=\"True\"")), (Pages{{"T", "Ann", "10.5", "20"}, {"Bob", "5.25", "陳大文", "100", "1"}}));
  // PrintIfDetailEmpty brings Dora back as the fifth band of page two.
  EXPECT_EQ(Prepare(body("PrintIfDetailEmpty=\"True\"")),
            (Pages{{"T", "Ann", "10.5", "20", "Bob"}, {"5.25", "陳大文", "100", "1", "Dora"}}));
}

TEST_F(BandEngineTest, AllowSplitCutsAStretchedBandBetweenLines) {
  // Lines of 30 units (font 20 px high × 1.15 + 7 spacing, no gaps); 302.4 units to a page; the
  // title takes 32, leaving room for nine lines on the first page and ten on the next. (Printed
  // after the page header, the title counts as content: a band below it can move.)
  report_.SetTextMeasurer(std::make_shared<FixedWidthMeasurer>());
  // Twenty-five numbers joined by &#10;, the XML reference for a line feed inside an attribute, so
  // the memo holds 25 lines.
  std::string text;
  for (int i = 1; i <= 25; ++i) text += (i > 1 ? "&#10;" : "") + std::to_string(i);
  // The picture at Top 280, 60 high, lies across the place where the first page cuts the band; the
  // test below expects it on the second page.
  auto body = [&](const std::string& attrs) {
    return R"(<TfrxReportPage Name="P" PaperHeight="100" TitleBeforeHeader="False">
        <TfrxReportTitle Name="T" Top="0" Height="32"><TfrxMemoView Name="TM" Width="100" Height="20" Text="T"/></TfrxReportTitle>
        <TfrxMasterData Name="MD" Top="40" Height="30" RowCount="1" Stretched="True" )" + attrs + R"(>
          <TfrxMemoView Name="Top" Width="50" Height="30" Text="top"/>
          <TfrxMemoView Name="Long" Left="60" Width="200" Height="30" StretchMode="smMaxHeight" GapY="0" LineSpacing="7"
                        Font.Size="15" Text=")" + text + R"("/>
          <TfrxPictureView Name="Pic" Left="300" Top="280" Width="20" Height="60" ShiftMode="smDontShift"/>
        </TfrxMasterData>
      </TfrxReportPage>)";
  };
  auto lines = [](int from, int to) {
    std::string s;
    for (int i = from; i <= to; ++i) s += (i > from ? "\n" : "") + std::to_string(i);
    return s;
  };
  // Without AllowSplit the band moves whole and runs past the bottom of the next page.
  EXPECT_EQ(Prepare(body("")), (Pages{{"T"}, {"top", lines(1, 25)}}));

  // Nine lines on page one, ten on page two and the last six on page three: 9 + 10 + 6 = 25.
  EXPECT_EQ(Prepare(body("AllowSplit=\"True\"")), (Pages{{"T", "top", lines(1, 9)}, {lines(10, 19)}, {lines(20, 25)}}));
  // Every view's bottom, including each part of the split memo, must stay within its page's
  // printable bottom; bottom restarts at 0 for each page.
  double bottom = 0;
  for (size_t i = 0; i < report_.PreparedPages().Count(); ++i) {
    auto page = report_.PreparedPages().GetPage(i);
    ForEachDescendant(*page, [&](const TfrxComponent& c) {
      if (dynamic_cast<const TfrxView*>(&c)) bottom = std::max(bottom, c.AbsTop() + c.Height);
      if (c.Name == "Pic") {
        EXPECT_EQ(i, 1u) << "the picture across the first cut moves to the second page";
      }
    });
    EXPECT_LE(bottom, page->PrintableBottom() + 1e-6) << "page " << i + 1;
    bottom = 0;
  }
}

// The twelve words wrap into more than two 20-unit lines within 100 units, so the band grows past
// 40 and the smMaxHeight memo takes the band's full height.
TEST_F(BandEngineTest, StretchedMemosGrowTheBand) {
  auto pages = Prepare(R"(
    <TfrxReportPage Name="Page1">
      <TfrxMasterData Name="MD" Top="0" Height="20" RowCount="1" Stretched="True">
        <TfrxMemoView Name="M" Width="100" Height="20" StretchMode="smMaxHeight"
          Text="one two three four five six seven eight nine ten eleven twelve"/>
      </TfrxMasterData>
    </TfrxReportPage>)");
  ASSERT_EQ(pages.size(), 1u);
  auto page = report_.PreparedPages().GetPage(0);
  const TfrxComponent& band = *page->Children().at(0);
  EXPECT_GT(band.Height, 40);
  EXPECT_EQ(band.Children().at(0)->Height, band.Height);
}

// Bands are written from a start tag made once per template band with Top left out. A band at
// the top of a page without margins (Top 0, the default, so no attribute) and a stretching band
// whose height changes from record to record (the tag is made again, and after many changes the
// band is written property by property) must still be what the serializer writes.
TEST_F(BandEngineTest, BandsAtTheTopAndBandsOfChangingHeightAreWrittenAsTheSerializerWritesThem) {
  // Even rows print one word and odd rows fifteen that wrap, so the stretched height alternates
  // from record to record and the band's start tag must be made again many times.
  auto pages = Prepare(R"(
    <TfrxReportPage Name="Page1" TopMargin="0" LeftMargin="0" PaperHeight="100">
      <TfrxMasterData Name="MD" Top="0" Height="10" RowCount="90" Stretched="True">
        <TfrxMemoView Name="N" Width="100" Height="10" Text="[Line#]"/>
        <TfrxMemoView Name="S" Left="100" Width="60" Height="10" StretchMode="smActualHeight"
                      Text="[IIF(Line# mod 2 = 0, 'x', 'x y z x y z x y z x y z x y z')]"/>
      </TfrxMasterData>
    </TfrxReportPage>)");
  ASSERT_GE(pages.size(), 2u);
  const TfrxPreparedPages& printed = report_.PreparedPages();
  TfrxPreparedPages rewritten;
  // AddPage writes each page through the general serializer; the engine's own stream must match it
  // byte for byte.
  for (size_t i = 0; i < printed.Count(); ++i) rewritten.AddPage(*printed.GetPage(i));
  EXPECT_EQ(rewritten.SaveToStream(), printed.SaveToStream());
  auto first = printed.GetPage(0);
  auto* band = dynamic_cast<const TfrxBand*>(first->FindObject("MD"));
  ASSERT_NE(band, nullptr);
  // The band at the very top keeps Top 0, the default that the serializer leaves out.
  EXPECT_EQ(band->Top, 0);
  // The first two bands' heights are compared to confirm that the stretching really changed them.
  double heights[2] = {0, 0};
  size_t bands = 0;
  for (const auto& child : first->Children())
    if (auto* b = dynamic_cast<const TfrxBand*>(child.get()); b && bands < 2) heights[bands++] = b->Height;
  EXPECT_NE(heights[0], heights[1]);  // the height does change from record to record
}

TEST_F(BandEngineTest, PrintedPagesAreWrittenAsTheSerializerWritesThem) {
  // Memos that change only their text are written from a per-memo cache; everything else through
  // a printed copy. Both must give what the serializer writes for the page read back.
  auto pages = Prepare(R"(
    <TfrxQuery Name="Q" SQL="SELECT c.name, c.country, o.amount FROM customers c LEFT JOIN orders o ON o.customer_id = c.id ORDER BY c.id, o.id"/>
    <TfrxReportPage Name="Page1" PaperHeight="100">
      <TfrxPageHeader Name="PH" Top="0" Height="20">
        <TfrxMemoView Name="Title" Width="300" Height="20" Font.Style="fsBold" Text="Orders &quot;&lt;all&gt;&quot; &amp; more&#10;line 2"/>
      </TfrxPageHeader>
      <TfrxMasterData Name="MD" Top="30" Height="20" DataSet="Q" Stretched="True" OutlineText="Q.name">
        <TfrxMemoView Name="Name" Width="100" Height="20" Anchor="row" Text="[Q.name]"/>
        <TfrxMemoView Name="Amount" Left="100" Width="80" Height="20" HideZeros="True" DisplayFormat.Kind="fkNumeric"
                      DisplayFormat.FormatStr="%2.2f" Text="[Q.amount]"
                      Highlight.Condition="&lt;Q.amount&gt; &gt; 50" Highlight.Color="clYellow" Highlight.Font.Style="fsBold"/>
        <TfrxMemoView Name="Empty" Left="180" Width="40" Height="20" Text="[IIF(&lt;Q.country&gt; = 'TW', '', 'EU')]"/>
        <TfrxMemoView Name="Link" Left="220" Width="60" Height="20" Text="more" Hyperlink.Kind="hkURL"
                      Hyperlink.Expression="'https://example.com/?c=' + &lt;Q.name&gt;"/>
        <TfrxMemoView Name="Long" Left="280" Width="60" Height="20" StretchMode="smActualHeight"
                      Text="[Q.name] [Q.name] [Q.name] [Q.name] [Q.name]"/>
        <TfrxBarCodeView Name="Code" Left="340" Width="100" Height="20" Expression="'C' + &lt;Q.country&gt;"/>
        <TfrxCheckBoxView Name="Big" Left="440" Width="20" Height="20" Expression="&lt;Q.amount&gt; &gt; 15"/>
        <TfrxMemoView Name="Hidden" Left="460" Width="20" Height="20" Visible="False" Text="[Q.name]"/>
      </TfrxMasterData>
    </TfrxReportPage>)");
  ASSERT_GE(pages.size(), 2u);  // PaperHeight 100 mm: the rows do not fit on one page
  const TfrxPreparedPages& printed = report_.PreparedPages();
  TfrxPreparedPages rewritten;
  for (size_t i = 0; i < printed.Count(); ++i) rewritten.AddPage(*printed.GetPage(i));
  // Outline and anchors are copied as well, so the two streams can match in full.
  rewritten.Outline = printed.Outline;
  rewritten.Anchors = printed.Anchors;
  EXPECT_EQ(rewritten.SaveToStream(), printed.SaveToStream());

  // The entity-encoded title reads back with its quotes, angle brackets, ampersand and line feed.
  EXPECT_EQ(pages[0][0], "Orders \"<all>\" & more\nline 2");
  EXPECT_EQ(pages[0][1], "Ann");
  // %2.2f formats 10.5 as 10.50.
  EXPECT_EQ(pages[0][2], "10.50");
  // The LEFT JOIN gives six rows, Dora's with a null amount, and each row adds one outline entry
  // from Q.name and one anchor.
  EXPECT_EQ(printed.Outline.size(), 6u);  // Ann twice, Bob, 陳大文 twice, Dora
  EXPECT_EQ(printed.Anchors.size(), 6u);
  auto first = printed.GetPage(0);
  auto* link = dynamic_cast<const TfrxMemoView*>(first->FindObject("Link"));
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->Hyperlink.Value, "https://example.com/?c=Ann");
  // A memo with Visible False is not placed on the prepared page.
  EXPECT_EQ(first->FindObject("Hidden"), nullptr);
  // Only the row with 100 passes amount > 50, so only that memo is highlighted, with text 100.00
  // and the highlight colour.
  bool highlighted = false;
  for (size_t i = 0; i < printed.Count(); ++i) {
    auto page = printed.GetPage(i);
    ForEachDescendant(*page, [&](const TfrxComponent& c) {
      auto* memo = dynamic_cast<const TfrxMemoView*>(&c);
      if (memo && memo->Name == "Amount" && memo->Highlight.Active) {
        highlighted = true;
        EXPECT_EQ(memo->Text, "100.00");
        EXPECT_EQ(memo->Color, 0x00FFFFu);
      }
    });
  }
  EXPECT_TRUE(highlighted);
}

TEST_F(BandEngineTest, PicturesComeFromBlobColumnsByteForByte) {
  // Every byte value, NULs included, must survive the database, the prepared page and FP3.
  std::string png = std::string("\x89PNG\r\n\x1a\n", 8);
  // After the signature, 512 bytes run through every byte value twice.
  for (int i = 0; i < 512; ++i) png += static_cast<char>(i % 256);
  auto db = db::OpenConnection({"sqlite3", path_.string()});
  db->Execute("CREATE TABLE photos (id INTEGER PRIMARY KEY, image BLOB)", {});
  // The blob goes in as a bound parameter, so its bytes never pass through SQL text; row 2 holds
  // NULL.
  db->Execute("INSERT INTO photos VALUES (1, :image), (2, NULL)", {{"image", db::DbBlob{png}}});
  Prepare(R"(
    <TfrxQuery Name="P" SQL="SELECT id, image FROM photos ORDER BY id"/>
    <TfrxReportPage Name="Page1">
      <TfrxMasterData Name="MD" Top="0" Height="60" DataSet="P">
        <TfrxPictureView Name="Photo" Width="60" Height="60" DataSet="P" DataField="image"/>
      </TfrxMasterData>
    </TfrxReportPage>)");
  TfrxPreparedPages reloaded;
  // Saving and reloading sends the pictures through FP3 as well as through the prepared page.
  reloaded.LoadFromStream(report_.PreparedPages().SaveToStream());
  auto page = reloaded.GetPage(0);
  std::vector<const TfrxPictureView*> photos;
  ForEachDescendant(*page, [&](const TfrxComponent& c) {
    if (auto* p = dynamic_cast<const TfrxPictureView*>(&c)) photos.push_back(p);
  });
  ASSERT_EQ(photos.size(), 2u);
  EXPECT_EQ(photos[0]->Picture, png);
  // The format is recognised from the bytes, which begin with the PNG signature.
  EXPECT_EQ(photos[0]->PictureFormat(), "png");
  EXPECT_TRUE(photos[1]->Picture.empty());  // a null blob is no picture
}

// Row 1: 3000000000 + 1 stays whole beyond 32 bits, 4 × 2 + 1 = 9, 2.5 × 2 + 1 = 6, not 1 is
// False, 2 rows + 1 = 3 and quantities 14 + 1 = 15. Row 2: 5 + 1 = 6, 10 × 2 + 1 = 21, the null
// price doubled plus 1 shows 1, and not 0 is True. The summary's MAX of twice is 20 and the MIN of
// big is 5.
TEST_F(BandEngineTest, SqliteValuesKeepTheTypeTheyAreStoredWith) {
  // Integers beyond 32 bits, computed columns without a declared type and BOOLEAN columns: each
  // value must arrive as what SQLite stored, so that arithmetic, "not" and totals work on it.
  auto db = db::OpenConnection({"sqlite3", path_.string()});
  db->Execute("CREATE TABLE stock (id INTEGER PRIMARY KEY, big INTEGER, qty INTEGER, price REAL, ok BOOLEAN)", {});
  db->Execute("INSERT INTO stock VALUES (1, 3000000000, 4, 2.5, 1), (2, 5, 10, NULL, 0)", {});
  auto pages = Prepare(R"(
    <TfrxQuery Name="Q" SQL="SELECT big, qty * 2 AS twice, CAST(big AS BIGINT) AS cast_big, price * 2 AS dbl, ok,
                                    (SELECT COUNT(*) FROM stock) AS n, (SELECT SUM(qty) FROM stock) AS total
                             FROM stock ORDER BY id"/>
    <TfrxReportPage Name="Page1">
      <TfrxMasterData Name="MD" Top="0" Height="20" DataSet="Q">
        <TfrxMemoView Name="L" Width="500" Height="20"
                      Text="[&lt;Q.big&gt; + 1] [&lt;Q.twice&gt; + 1] [&lt;Q.cast_big&gt; + 1] [&lt;Q.dbl&gt; + 1] [not &lt;Q.ok&gt;] [&lt;Q.n&gt; + 1] [&lt;Q.total&gt; + 1]"/>
      </TfrxMasterData>
      <TfrxReportSummary Name="RS" Top="30" Height="20">
        <TfrxMemoView Name="T" Width="200" Height="20" Text="[MAX(&lt;Q.twice&gt;, MD)] [MIN(&lt;Q.big&gt;, MD)]"/>
      </TfrxReportSummary>
    </TfrxReportPage>)");
  ASSERT_EQ(pages.size(), 1u);
  const std::vector<std::string> expected = {"3000000001 9 3000000001 6 False 3 15", "6 21 6 1 True 3 15", "20 5"};
  EXPECT_EQ(pages[0], expected);
}

// Diff's value is its last expression, amount − 10: order 3 gives 5.25 − 10 = −4.75 and order 5
// gives 1 − 10 = −9. Field's value is the amount, at least 20 for orders 2 and 4. Each row prints
// Diff before Field, hence the order; the lower-case value works as well.
TEST_F(BandEngineTest, HighlightConditionsSeeTheMemosValue) {
  // "Value" is the memo's own last evaluated value: its field, or its text's last expression.
  Prepare(R"(
    <TfrxQuery Name="Q" SQL="SELECT id, amount FROM orders ORDER BY id"/>
    <TfrxReportPage Name="Page1">
      <TfrxMasterData Name="MD" Top="0" Height="20" DataSet="Q">
        <TfrxMemoView Name="Diff" Width="100" Height="20" Text="[Q.id]: [&lt;Q.amount&gt; - 10]"
                      Highlight.Condition="value &lt; 0" Highlight.Color="clYellow"/>
        <TfrxMemoView Name="Field" Left="100" Width="100" Height="20" DataSet="Q" DataField="amount"
                      Highlight.Condition="Value &gt;= 20" Highlight.Color="clYellow"/>
      </TfrxMasterData>
    </TfrxReportPage>)");
  std::vector<std::string> highlighted;
  auto page = report_.PreparedPages().GetPage(0);
  ForEachDescendant(*page, [&](const TfrxComponent& c) {
    auto* memo = dynamic_cast<const TfrxMemoView*>(&c);
    if (memo && memo->Highlight.Active) highlighted.push_back(memo->Name + " " + memo->Text);
  });
  const std::vector<std::string> expected = {"Field 20", "Diff 3: -4.75", "Field 100", "Diff 5: -9"};
  EXPECT_EQ(highlighted, expected);
}

// The first handler answers TW, so the query selects the two TW customers; the second cancels,
// which must give no pages and no errors, only DialogCancelled.
TEST_F(BandEngineTest, DialogAnswersReachTheQueryAndCancelStops) {
  const std::string body = R"(
    <TfrxDialogPage Name="DialogPage1">
      <TfrxEditControl Name="Country" Text="XX"/>
    </TfrxDialogPage>
    <TfrxQuery Name="Q" SQL="SELECT name FROM customers WHERE country = :country ORDER BY id">
      <TfrxQueryParam Name="country" Expression="Country.Text"/>
    </TfrxQuery>
    <TfrxReportPage Name="Page1">
      <TfrxMasterData Name="MD" Top="0" Height="20" DataSet="Q">
        <TfrxMemoView Name="N" Width="200" Height="20" Text="[Q.name]"/>
      </TfrxMasterData>
    </TfrxReportPage>)";
  int calls = 0;
  // The handler changes the control as a user would; the query parameter reads Country.Text
  // afterwards.
  report_.SetDialogHandler([&](TfrxDialogPage& page) {
    ++calls;
    static_cast<TfrxEditControl*>(page.FindObject("Country"))->Text = "TW";
  });
  auto pages = Prepare(body);
  EXPECT_EQ(calls, 1);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0], (std::vector<std::string>{"陳大文", "Dora"}));
  EXPECT_FALSE(report_.DialogCancelled());

  report_.SetDialogHandler([](TfrxDialogPage& page) { page.ModalResult = TfrxModalResult::mrCancel; });
  EXPECT_TRUE(Prepare(body, false).empty());
  EXPECT_TRUE(report_.Errors.empty());
  EXPECT_TRUE(report_.DialogCancelled()) << "a cancel is told apart from a failure";
}

TEST_F(BandEngineTest, DialogEventsRunAroundTheAnswer) {
  // OnActivate fills defaults the user sees; OnDeactivate derives the query's value from the
  // answers.
  const std::string body = R"x(
    <TfrxDialogPage Name="D" OnActivate="Country.Text := 'D' + 'E'; All.Checked := False; Since.Date := '2024-03-01'"
                    OnDeactivate="Country.Text := IIF(All.Checked, '%', Country.Text)">
      <TfrxEditControl Name="Country" Text="XX"/>
      <TfrxCheckBoxControl Name="All"/>
      <TfrxDateEditControl Name="Since"/>
    </TfrxDialogPage>
    <TfrxQuery Name="Q" SQL="SELECT name FROM customers WHERE country LIKE :country ORDER BY id">
      <TfrxQueryParam Name="country" Expression="Country.Text"/>
    </TfrxQuery>
    <TfrxReportPage Name="Page1">
      <TfrxMasterData Name="MD" Top="0" Height="20" DataSet="Q">
        <TfrxMemoView Name="N" Width="200" Height="20" Text="[Q.name] [FormatDateTime('dd.mm.yyyy', Since.Date)]"/>
      </TfrxMasterData>
    </TfrxReportPage>)x";
  std::string seen;
  bool all = false;
  // The handler records what OnActivate put into Country and sets All; OnDeactivate then turns a
  // checked All into the pattern %, which LIKE matches for every country.
  report_.SetDialogHandler([&](TfrxDialogPage& page) {
    seen = static_cast<TfrxEditControl*>(page.FindObject("Country"))->Text;
    static_cast<TfrxCheckBoxControl*>(page.FindObject("All"))->Checked = all;
  });
  // OnActivate sets DE and the date, so LIKE matches Ann and Bob, each printed with 01.03.2024.
  EXPECT_EQ(Prepare(body), (Pages{{"Ann 01.03.2024", "Bob 01.03.2024"}}));
  EXPECT_EQ(seen, "DE");
  all = true;
  // With All checked the pattern is %, and all four customers print.
  EXPECT_EQ(Prepare(body).at(0).size(), 4u);

  // OnDeactivate runs for a cancelled page too, before the preparation stops.
  report_.SetDialogHandler([](TfrxDialogPage& page) {
    page.ModalResult = TfrxModalResult::mrCancel;
    static_cast<TfrxCheckBoxControl*>(page.FindObject("All"))->Checked = true;
  });
  EXPECT_TRUE(Prepare(body, false).empty());
  // FindObject on report_ reads the dialog control as OnDeactivate left it after the cancel.
  EXPECT_EQ(static_cast<TfrxEditControl*>(report_.FindObject("Country"))->Text, "%");

  struct Case {
    const char* event;
    const char* message;
  } faults[] = {
      {"OnActivate=\"Nobody.Text := 1\"", "D.OnActivate: there is no dialog control named Nobody"},
      {"OnActivate=\"Country.Checked := True\"", "D.OnActivate: Country has no property \"Checked\" to set"},
      {"OnDeactivate=\"Since.Date := 'soon'\"", "D.OnDeactivate: Since.Date: \"soon\" is not a date"},
      {"OnDeactivate=\"Country.Text := 1 +\"", "D.OnDeactivate: expression \"1 +\""},
      {"OnActivate=\"Country.Text\"", "D.OnActivate: statement 1 \"Country.Text\": \":=\" is expected"},
  };
  report_.SetDialogHandler(nullptr);
  // No handler is set, so only the events change the controls; each faulty event must give exactly
  // one error naming the page, the event and the cause.
  for (const Case& c : faults) {
    SCOPED_TRACE(c.event);
    Prepare(std::string(R"(<TfrxDialogPage Name="D" )") + c.event +
                R"(><TfrxEditControl Name="Country"/><TfrxDateEditControl Name="Since"/></TfrxDialogPage>)",
            false);
    ASSERT_EQ(report_.Errors.size(), 1u);
    EXPECT_NE(report_.Errors[0].find(c.message), std::string::npos) << report_.Errors[0];
  }
}

TEST_F(BandEngineTest, TerminateStopsPreparation) {
  // Terminate called during the dialog stops preparation before any of the 1000 rows yields a
  // page.
  report_.SetDialogHandler([&](TfrxDialogPage&) { report_.Terminate(); });
  auto pages = Prepare(R"(
    <TfrxDialogPage Name="D"><TfrxLabelControl Name="L"/></TfrxDialogPage>
    <TfrxReportPage Name="Page1"><TfrxMasterData Name="MD" Height="20" RowCount="1000"/></TfrxReportPage>)", false);
  EXPECT_TRUE(pages.empty());
  EXPECT_TRUE(report_.Terminated());
}

// A stop asked for by another thread just before the preparation began is not forgotten.
TEST_F(BandEngineTest, TerminateBeforePreparationStillStopsIt) {
  // The stop is requested before LoadFromString and PrepareReport, so neither may clear it.
  report_.Terminate();
  auto pages = Prepare(R"(<TfrxReportPage Name="Page1"><TfrxMasterData Name="MD" Height="20" RowCount="1000"/>
    </TfrxReportPage>)", false);
  EXPECT_TRUE(pages.empty());
}

// A broken expression, bad SQL, an unknown connection or dataset, a detail band without a master
// and an aggregate naming no data band must each give one error that says where it arose, and no
// prepared pages.
TEST_F(BandEngineTest, FaultsBecomeErrorsThatNameTheirPlace) {
  struct Case {
    const char* body;
    const char* message_part;
  } cases[] = {
      {R"(<TfrxReportPage Name="P"><TfrxMasterData Name="MD" Height="20" RowCount="1">
            <TfrxMemoView Name="Memo7" Text="[1 +]"/></TfrxMasterData></TfrxReportPage>)",
       "Memo7: expression \"1 +\", position 4"},
      {R"(<TfrxQuery Name="Q" SQL="SELECT nothing FROM nowhere"/>
          <TfrxReportPage Name="P"><TfrxMasterData Name="MD" Height="20" DataSet="Q"/></TfrxReportPage>)",
       "query Q: "},
      {R"(<TfrxQuery Name="Q" ConnectionName="absent" SQL="SELECT 1"/>
          <TfrxReportPage Name="P"><TfrxMasterData Name="MD" Height="20" DataSet="Q"/></TfrxReportPage>)",
       "no database connection named \"absent\""},
      {R"(<TfrxReportPage Name="P"><TfrxMasterData Name="MD" Height="20" DataSet="Missing"/></TfrxReportPage>)",
       "no dataset named Missing"},
      {R"(<TfrxReportPage Name="P"><TfrxDetailData Name="DD" Height="20"/></TfrxReportPage>)",
       "band DD: a detail data band needs a master"},
      {R"(<TfrxReportPage Name="P"><TfrxMasterData Name="MD" Height="20" RowCount="1">
            <TfrxMemoView Name="M" Text="[SUM(1, Nowhere)]"/></TfrxMasterData></TfrxReportPage>)",
       "the data band name is expected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    Prepare(c.body, false);
    ASSERT_EQ(report_.Errors.size(), 1u);
    EXPECT_NE(report_.Errors[0].find(c.message_part), std::string::npos) << report_.Errors[0];
    EXPECT_EQ(report_.PreparedPages().Count(), 0u);
  }
}

// Parameters take their declared type: a date without a time of day matches SQLite's ISO DATE
// text, and a value that cannot take the type is an error naming it rather than a 0 that
// quietly selects nothing.
TEST_F(BandEngineTest, QueryParametersTakeTheirDeclaredType) {
  // Builds a query with one parameter p of the given DataType and expression, and a data band
  // printing each selected id.
  const auto body = [](const char* sql, const char* type, const char* value) {
    return std::string(R"(<TfrxQuery Name="Q" SQL=")") + sql + R"("><TfrxQueryParam Name="p" DataType=")" + type +
           R"(" Expression=")" + value + R"("/></TfrxQuery>
      <TfrxReportPage Name="P"><TfrxMasterData Name="MD" Height="20" DataSet="Q">
        <TfrxMemoView Name="M" Text="[Q.id]"/></TfrxMasterData></TfrxReportPage>)";
  };
  struct Case {
    const char* sql;
    const char* type;
    const char* value;  // an expression
    std::vector<std::string> ids;
  } cases[] = {
      {"SELECT id FROM shipments WHERE d = :p", "ptDate", "'2023-12-31'", {"2"}},
      {"SELECT id FROM shipments WHERE d &gt;= :p", "ptDate", "'2023-12-31'", {"2", "3"}},
      {"SELECT id FROM shipments WHERE d = :p", "ptDate", "StrToDate('2024-01-01')", {"3"}},
      {"SELECT id FROM shipments WHERE id = :p", "ptInteger", "' 2 '", {"2"}},
      {"SELECT id FROM shipments WHERE id &lt; :p", "ptFloat", "'2.5'", {"1", "2"}},
  };
  // A date matches the stored ISO text: '2023-12-31' selects shipment 2 and >= adds shipment 3; '
  // 2 ' as an integer is 2 once its blanks are dropped; '2.5' as a float selects ids 1 and 2. No
  // rows mean no pages, compared as an empty list.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sql) + " " + c.value);
    const auto pages = Prepare(body(c.sql, c.type, c.value));
    EXPECT_EQ(pages.empty() ? std::vector<std::string>{} : pages[0], c.ids);
  }
  struct Bad {
    const char* type;
    const char* value;
    const char* message_part;
  } bad[] = {
      {"ptInteger", "'12x'", "query Q: parameter p: \"12x\" is not a whole number"},
      {"ptInteger", "'1.5'", "\"1.5\" is not a whole number"},
      {"ptFloat", "'1,5'", "\"1,5\" is not a number"},
      {"ptDate", "'garbage'", "\"garbage\" is not a date"},
  };
  // Each value that cannot take its type must give one error naming the query, the parameter and
  // the value.
  for (const Bad& c : bad) {
    SCOPED_TRACE(c.value);
    Prepare(body("SELECT id FROM shipments WHERE id = :p", c.type, c.value), false);
    ASSERT_EQ(report_.Errors.size(), 1u);
    EXPECT_NE(report_.Errors[0].find(c.message_part), std::string::npos) << report_.Errors[0];
  }
}

TEST_F(BandEngineTest, AChildThatIsNotAChildBandIsATemplateError) {
  // A name no band has, the band itself and a band that is not a child band each give one error
  // quoting the name.
  for (const char* child : {"NoChild", "MD", "Other"}) {
    SCOPED_TRACE(child);
    Prepare(std::string(R"(<TfrxReportPage Name="P"><TfrxMasterData Name="MD" Height="20" RowCount="1" Child=")") + child +
                R"("/><TfrxReportSummary Name="Other" Top="40" Height="20"/></TfrxReportPage>)",
            false);
    ASSERT_EQ(report_.Errors.size(), 1u);
    EXPECT_NE(report_.Errors[0].find(std::string("band MD: Child names \"") + child), std::string::npos) << report_.Errors[0];
  }
}

// Entries nest under the entry of the band that holds their band: groups, their data bands, the
// details of a master; a band without an outline text adds no level.
TEST_F(BandEngineTest, TheOutlineNestsEntriesUnderTheirGroupsAndMasters) {
  // Ordering by country then id gives DE with Ann and Bob and TW with 陳大文 and Dora. Group entries
  // are level 0, masters 1 and details 2; title and summary sit at level 0, the group footer adds
  // nothing, and Dora, printed through PrintIfDetailEmpty, has no level-2 entries.
  Prepare(R"(
    <TfrxQuery Name="C" SQL="SELECT id, name, country FROM customers ORDER BY country, id"/>
    <TfrxQuery Name="O" SQL="SELECT amount FROM orders WHERE customer_id = :id ORDER BY id">
      <TfrxQueryParam Name="id" DataType="ptInteger" Expression="&lt;C.&quot;id&quot;&gt;"/></TfrxQuery>
    <TfrxReportPage Name="P">
      <TfrxReportTitle Name="RT" Top="0" Height="10" OutlineText="'Title'"/>
      <TfrxGroupHeader Name="GH" Top="20" Height="10" Condition="C.country" OutlineText="C.country"/>
      <TfrxMasterData Name="MD" Top="40" Height="10" DataSet="C" OutlineText="C.name" PrintIfDetailEmpty="True"/>
      <TfrxDetailData Name="DD" Top="60" Height="10" DataSet="O" OutlineText="O.amount"/>
      <TfrxGroupFooter Name="GF" Top="80" Height="10"/>
      <TfrxReportSummary Name="RS" Top="100" Height="10" OutlineText="'Summary'"/>
    </TfrxReportPage>)");
  std::vector<std::pair<std::string, int>> outline;
  for (const auto& item : report_.PreparedPages().Outline) outline.emplace_back(item.Text, item.Level);
  const std::vector<std::pair<std::string, int>> expected = {
      {"Title", 0}, {"DE", 0}, {"Ann", 1}, {"10.5", 2}, {"20", 2}, {"Bob", 1}, {"5.25", 2},
      {"TW", 0},    {"陳大文", 1}, {"100", 2}, {"1", 2},   {"Dora", 1}, {"Summary", 0}};
  EXPECT_EQ(outline, expected);
}

// Dirty data (control characters, bytes that are not UTF-8) still makes well-formed XML pages that
// read back with the same texts.
TEST_F(BandEngineTest, DirtyTextKeepsThePreparedPagesWellFormed) {
  auto db = db::OpenConnection({"sqlite3", path_.string()});
  db->Execute("CREATE TABLE dirty (t TEXT)", {});
  // The stored text mixes control characters with a byte that is not valid UTF-8.
  db->Execute("INSERT INTO dirty VALUES (CAST(X'6265' || X'07' || X'6C6C' || X'FF' || X'0A' || X'1B' AS TEXT))", {});
  Prepare(R"(<TfrxQuery Name="Q" SQL="SELECT t FROM dirty"/>
    <TfrxReportPage Name="P"><TfrxMasterData Name="MD" Height="20" DataSet="Q">
      <TfrxMemoView Name="M" Width="200" Height="20" Text="[Q.t]"/></TfrxMasterData></TfrxReportPage>)");
  const std::string saved = report_.PreparedPages().SaveToStream();
  // The control character is not written as a numeric reference.
  EXPECT_EQ(saved.find("&#07;"), std::string::npos);
  TfrxPreparedPages loaded;
  loaded.LoadFromStream(saved);
  ASSERT_EQ(loaded.Count(), 1u);
  auto page = loaded.GetPage(0);
  auto* memo = dynamic_cast<const TfrxMemoView*>(page->FindObject("M"));
  ASSERT_NE(memo, nullptr);
  // Control characters come back unchanged, and the invalid byte as U+FFFD, the UTF-8 replacement
  // character.
  EXPECT_EQ(memo->Text, "be\x07ll\xEF\xBF\xBD\n\x1b");
  // Every page is XML 1.0 a strict parser accepts: no references to control characters.
  const std::string xml = DecodeFp3(saved);
  EXPECT_TRUE(IsValidUtf8(xml));
  // Apart from tab, line feed and carriage return, no control character may appear raw or as a
  // reference, the reference being looked for with two digits, as &#07; for 7.
  for (int c = 1; c < 32; ++c) {
    if (c == 9 || c == 10 || c == 13) continue;
    EXPECT_EQ(xml.find("&#" + std::string(c < 10 ? "0" : "") + std::to_string(c) + ";"), std::string::npos) << c;
    EXPECT_EQ(xml.find(static_cast<char>(c)), std::string::npos) << c;
  }
}

// A kept group that cannot fit on a whole page breaks like any other bands: each row shows the
// page it stands on and counts in that page's footer total, whether it printed before or after
// the block ran past the bottom.
TEST_F(BandEngineTest, AKeptBlockTallerThanAPageNumbersAndCountsEachRowOnItsPage) {
  report_.SetTextMeasurer(std::make_shared<FixedWidthMeasurer>());
  // The loop runs once with a kept group header of constant condition around all 25 rows, a block
  // that cannot fit any page, and once without it.
  for (const char* kept : {R"(<TfrxGroupHeader Name="GH" Top="40" Height="20" Condition="1" KeepTogether="True">
                               <TfrxMemoView Name="H" Width="100" Height="20" Text="group"/></TfrxGroupHeader>)",
                           ""}) {
    SCOPED_TRACE(kept);
    // The 150-unit title leaves little room on page one, so rows start near its bottom.
    const auto pages = Prepare(std::string(R"(
      <TfrxQuery Name="Q" SQL="WITH RECURSIVE n(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM n WHERE v &lt; 25) SELECT v FROM n"/>
      <TfrxReportPage Name="P" PaperHeight="100">
        <TfrxReportTitle Name="RT" Top="0" Height="150"><TfrxMemoView Name="T" Width="100" Height="20" Text="title"/></TfrxReportTitle>
        )") + kept + R"(
        <TfrxMasterData Name="MD" Top="60" Height="20" DataSet="Q" KeepTogether="True">
          <TfrxMemoView Name="Row" Width="200" Height="20" Text="row [Page#] [Q.v]"/></TfrxMasterData>
        <TfrxPageFooter Name="PF" Top="200" Height="20">
          <TfrxMemoView Name="Sum" Width="200" Height="20" Text="sum [SUM(&lt;Q.v&gt;, MD)]"/></TfrxPageFooter>
      </TfrxReportPage>)");
    ASSERT_GE(pages.size(), 3u);
    int rows = 0;
    for (size_t p = 0; p < pages.size(); ++p) {
      int sum = 0;
      std::string footer;
      for (const std::string& text : pages[p]) {
        int page = 0, value = 0;
        // Each row text holds its page number and value; the page must be the one it stands on,
        // and the value counts toward that page's sum.
        if (std::sscanf(text.c_str(), "row %d %d", &page, &value) == 2) {
          EXPECT_EQ(page, static_cast<int>(p + 1)) << text;
          sum += value;
          ++rows;
        } else if (text.rfind("sum ", 0) == 0) {
          footer = text;
        }
      }
      // The footer's SUM over MD must equal the values of the rows found on the same page.
      EXPECT_EQ(footer, "sum " + std::to_string(sum)) << "page " << p + 1;
    }
    // All 25 rows print once each across the pages.
    EXPECT_EQ(rows, 25);
  }
}

// Cutting the rest of a long memo again must not wrap the whole remaining text once per page:
// four times the text costs about four times the measuring, not sixteen.
TEST_F(BandEngineTest, SplittingALongMemoMeasuresInProportionToItsText) {
  // Counts the width measurements while delegating to FixedWidthMeasurer; calls is mutable because
  // TextWidth is const.
  struct CountingMeasurer final : TextMeasurer {
    mutable size_t calls = 0;
    FixedWidthMeasurer base;
    double TextWidth(const TfrxFont& font, std::string_view text) const override {
      ++calls;
      return base.TextWidth(font, text);
    }
    double LineHeight(const TfrxFont& font) const override { return base.LineHeight(font); }
  };
  const auto measure = [&](int words) {
    auto measurer = std::make_shared<CountingMeasurer>();
    report_.SetTextMeasurer(measurer);
    std::string text;
    for (int i = 0; i < words; ++i) text += "word" + std::to_string(i % 10) + " ";
    const auto pages = Prepare(R"(<TfrxReportPage Name="P" PaperHeight="100">
        <TfrxMasterData Name="MD" Top="0" Height="20" RowCount="1" Stretched="True" AllowSplit="True">
          <TfrxMemoView Name="Long" Width="300" Height="20" StretchMode="smMaxHeight" Text=")" + text + R"("/>
        </TfrxMasterData></TfrxReportPage>)");
    // More than words / 400 pages, at least 6 for 2,000 words and 21 for 8,000, shows the memo
    // really spans many pages.
    EXPECT_GT(pages.size(), static_cast<size_t>(words / 400));
    return measurer->calls;
  };
  const size_t small = measure(2000), large = measure(8000);
  // Four times the text should cost about four times the calls; a bound of six leaves slack, while
  // a cost growing with the square, near sixteen times, fails.
  EXPECT_LT(large, small * 6) << small << " measurements for 2,000 words, " << large << " for 8,000";
}

// Views below a memo that stretches follow it down by their ShiftMode; smMaxHeight memos fill the
// stretched band, so framed cells of a row line up.
TEST_F(BandEngineTest, ViewsBelowAStretchingMemoMoveDownWithIt) {
  report_.SetTextMeasurer(std::make_shared<FixedWidthMeasurer>());
  Prepare(R"(<TfrxReportPage Name="P">
      <TfrxMasterData Name="MD" Top="0" Height="40" RowCount="1" Stretched="True">
        <TfrxMemoView Name="Long" Width="100" Height="20" GapY="0" LineSpacing="0" StretchMode="smActualHeight"
                      Text="1&#10;2&#10;3&#10;4"/>
        <TfrxMemoView Name="Cell" Left="100" Width="100" Height="20" StretchMode="smMaxHeight" Text="x"/>
        <TfrxMemoView Name="Below" Top="20" Width="100" Height="20" Text="below"/>
        <TfrxMemoView Name="Aside" Left="200" Top="20" Width="50" Height="20" ShiftMode="smWhenOverlapped" Text="aside"/>
        <TfrxMemoView Name="Fixed" Left="250" Top="20" Width="50" Height="20" ShiftMode="smDontShift" Text="fixed"/>
      </TfrxMasterData></TfrxReportPage>)");
  auto page = report_.PreparedPages().GetPage(0);
  const auto top = [&](const char* name) { return page->FindObject(name)->Top; };
  const double line = FixedWidthMeasurer().LineHeight(TfrxFont{});  // the memo's four lines
  // grown is how far four lines exceed the memo's 20 units.
  const double grown = 4 * line - 20;
  EXPECT_NEAR(top("Below"), 20 + grown, 1e-6);
  // Aside's smWhenOverlapped finds no stretching memo above it, since Long spans only the first
  // 100 units across; Fixed never shifts.
  EXPECT_NEAR(top("Aside"), 20, 1e-6) << "no stretching memo stands above it";
  EXPECT_NEAR(top("Fixed"), 20, 1e-6);
  auto* band = page->FindObject("MD");
  EXPECT_NEAR(page->FindObject("Cell")->Height, band->Height, 1e-6) << "smMaxHeight fills the band";
  // The band grows by the same amount as Long.
  EXPECT_NEAR(band->Height, 40 + grown, 1e-6);
}

// A footer below a detail's footer closes the master: each master run gets its own total.
TEST_F(BandEngineTest, AMasterWithDetailsHasItsOwnFooter) {
  // Customers 1 and 2 only. DF, right after the detail, totals each customer's orders; MF, after
  // DF, closes the master run and counts both customers.
  auto pages = Prepare(R"(
    <TfrxQuery Name="C" SQL="SELECT id, name FROM customers WHERE id &lt;= 2 ORDER BY id"/>
    <TfrxQuery Name="O" SQL="SELECT amount FROM orders WHERE customer_id = :id ORDER BY id">
      <TfrxQueryParam Name="id" DataType="ptInteger" Expression="&lt;C.&quot;id&quot;&gt;"/></TfrxQuery>
    <TfrxReportPage Name="P">
      <TfrxMasterData Name="MD" Top="0" Height="20" DataSet="C"><TfrxMemoView Name="N" Width="100" Height="20" Text="[C.name]"/></TfrxMasterData>
      <TfrxDetailData Name="DD" Top="30" Height="20" DataSet="O"><TfrxMemoView Name="A" Width="100" Height="20" Text="[O.amount]"/></TfrxDetailData>
      <TfrxFooter Name="DF" Top="60" Height="20"><TfrxMemoView Name="DS" Width="100" Height="20" Text="orders [SUM(&lt;O.amount&gt;, DD)]"/></TfrxFooter>
      <TfrxFooter Name="MF" Top="90" Height="20"><TfrxMemoView Name="MS" Width="100" Height="20" Text="customers [COUNT(MD)]"/></TfrxFooter>
    </TfrxReportPage>)");
  EXPECT_EQ(pages, (Pages{{"Ann", "10.5", "20", "orders 30.5", "Bob", "5.25", "orders 5.25", "customers 2"}}));
}

// No SilentMode attribute is set, so the failing expression [x] is thrown as ReportError instead
// of being recorded.
TEST_F(BandEngineTest, WithoutSilentModeErrorsAreRaised) {
  report_.LoadFromString(R"(<TfrxReport><TfrxReportPage><TfrxMasterData Name="MD" Height="20" RowCount="1">
      <TfrxMemoView Name="M" Text="[x]"/></TfrxMasterData></TfrxReportPage></TfrxReport>)");
  EXPECT_THROW(report_.PrepareReport(), ReportError);
}

}  // namespace
}  // namespace rs::engine
