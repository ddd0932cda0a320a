/*
 * Tests the XML spreadsheet export from prepared pages to a parsed workbook. Each test builds
 * pages with PreparedPagesBuilder, sets options through a callback, and runs Export, which writes
 * into a TfrxMemoryTransport and returns the written text with the filter's errors. Workbook
 * parses that text with pugixml, and the tests check cells, styles, worksheets, row breaks and
 * page setup through XPath. The later groups call the settings reader, ExcelNumberFormat and
 * SheetNames directly, without exporting.
 */
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <functional>
#include <sstream>

#include "engine/export/memory_transport.h"
#include "engine/export/prepared_pages_builder.h"
#include "engine/model/memo_view.h"
#include "engine/model/report.h"
#include "engine/model/views.h"
#include "exports/settings_map.h"
#include "exports/xml/sheet_names.h"
#include "exports/xml/xml_export.h"
#include "exports/xml/xml_format.h"
#include "exports/xml/xml_styles.h"
#include "platform/image/encoders.h"

namespace rs::engine {
namespace {

// The result of one export: the text stored under the filter's file name, plus the errors the
// filter recorded.
struct Output {
  std::string text;  // the workbook; empty when none was written
  std::vector<std::string> errors;
};

// The transport and file name are set before configure runs, so a test can change any option. The
// text is then looked up under the same fixed path, so a missing file, as when the export is
// refused, gives empty text.
Output Export(const TfrxPreparedPages& pages, const std::function<void(TfrxXMLExport&)>& configure = {}) {
  TfrxMemoryTransport transport;
  TfrxXMLExport filter;
  filter.SetIOTransport(&transport);
  filter.FileName = "out/report.xml";
  if (configure) configure(filter);
  ExportPages(pages, filter);
  const auto it = transport.files.find("out/report.xml");
  return {it == transport.files.end() ? std::string() : it->second, filter.Errors};
}

// The workbook parsed; a document that is not well-formed fails the test.
struct Workbook {
  // A parse failure is reported with pugixml's description and the raw text, but EXPECT rather
  // than ASSERT lets the test go on and report its own checks too.
  explicit Workbook(const std::string& text) {
    const pugi::xml_parse_result r = doc.load_string(text.c_str());
    EXPECT_TRUE(r) << r.description() << "\n" << text;
  }
  // All returns every match in document order; One returns the first match, or a null node when
  // nothing matches, whose attributes and child values read as empty strings.
  pugi::xpath_node_set All(const char* xpath) const { return doc.select_nodes(xpath); }
  pugi::xml_node One(const char* xpath) const { return doc.select_node(xpath).node(); }
  pugi::xml_document doc;
};

// Adds a memo view through the builder at the given position and size and sets its text; it
// returns the view so a test can go on to set its format, frame or alignment.
TfrxMemoView& Text(PreparedPagesBuilder& b, double left, double top, double width, double height,
                   const std::string& text) {
  auto& m = b.View<TfrxMemoView>(left, top, width, height);
  m.Text = text;
  return m;
}

// One page named Page1 with a single master data band, whose 400 leaves room for all the views the
// tests place at offsets up to 80.
PreparedPagesBuilder OnePage() {
  PreparedPagesBuilder b;
  b.Page().Name = "Page1";
  b.Band<TfrxMasterData>(37.8, 400);
  return b;
}

// Pages of one band each with a text per row; page names as given.
TfrxPreparedPages Pages(const std::vector<std::string>& names, int rows_per_page = 2,
                        const std::vector<bool>& on_previous = {}) {
  PreparedPagesBuilder b;
  for (size_t p = 0; p < names.size(); ++p) {
    TfrxReportPage& page = b.Page();
    page.Name = names[p];
    // An on_previous list shorter than names leaves the remaining pages unflagged; the empty
    // default flags none.
    page.PrintOnPreviousPage = p < on_previous.size() && on_previous[p];
    // The band is 20 high per row, matching the 20-high texts stacked at 20 * r, so the rows
    // follow each other with no gap inside a page.
    b.Band<TfrxMasterData>(37.8, 20.0 * rows_per_page);
    // Texts are numbered from 1 as p<page>r<row>, so the second page's first row reads "p2r1".
    for (int r = 0; r < rows_per_page; ++r) Text(b, 0, 20.0 * r, 100, 20, "p" + std::to_string(p + 1) + "r" + std::to_string(r + 1));
  }
  return b.Finish();
}

// Returns the ss:Name of every top-level Worksheet in document order.
std::vector<std::string> SheetNamesOf(const Workbook& w) {
  std::vector<std::string> names;
  for (const auto& n : w.All("/Workbook/Worksheet")) names.push_back(n.node().attribute("ss:Name").value());
  return names;
}

// ---- cells ----

TEST(XmlExportCells, SpanningObjectIsOneMergedCellAndCoveredPositionsAreLeftOut) {
  PreparedPagesBuilder b = OnePage();
  // Edges at x = 0, 30, 60, 90 and 120 and y = 0, 20, 40 and 60 give a 4 x 3 grid. "Wide" covers
  // columns 1..3 and rows 1..2, which is MergeAcross 2 and MergeDown 1.
  Text(b, 0, 0, 90, 40, "Wide");
  Text(b, 90, 0, 30, 20, "e");
  Text(b, 90, 20, 30, 20, "f");
  Text(b, 0, 40, 30, 20, "g");
  Text(b, 30, 40, 30, 20, "h");
  Text(b, 60, 40, 30, 20, "i");
  const Workbook w(Export(b.Finish(), [](TfrxXMLExport& f) { f.ExportStyles = false; }).text);
  // Three column widths (the merged one lies over the first three edges) and one for "e"/"f".
  const pugi::xml_node first_row = w.One("//Table/Row[1]");
  ASSERT_TRUE(first_row);
  std::string cells;
  // Each cell becomes "index:across:down:data "; a missing attribute reads as "", which gives
  // "4:::e" for the unmerged cell.
  for (pugi::xml_node c : first_row.children("Cell")) {
    cells += std::string(c.attribute("ss:Index").value()) + ":" + c.attribute("ss:MergeAcross").value() + ":" +
             c.attribute("ss:MergeDown").value() + ":" + c.child_value("Data") + " ";
  }
  EXPECT_EQ(cells, "1:2:1:Wide 4:::e ");
  std::string second;
  for (pugi::xml_node c : w.One("//Table/Row[2]").children("Cell"))
    second += std::string(c.attribute("ss:Index").value()) + ":" + c.child_value("Data") + " ";
  EXPECT_EQ(second, "4:f ");  // the merged cell covers 1..3
  // Three rows: one each for the row edges at 0, 20 and 40.
  EXPECT_EQ(w.All("//Table/Row").size(), 3u);
}

// One parameter row: the memo's text and display format, then the ss:Type and text that its Data
// element must have.
struct TypeCase {
  const char* name;
  std::string text;
  TfrxFormatKind kind;
  std::string decimal_separator, thousand_separator;
  std::string type;   // Number, String, or "" for no data
  std::string value;
};

class XmlCellTypeTest : public testing::TestWithParam<TypeCase> {};

// A cell is a number only when its whole text reads back as one; the value is the number shown.
TEST_P(XmlCellTypeTest, DataTypeAndValue) {
  const TypeCase& c = GetParam();
  PreparedPagesBuilder b = OnePage();
  TfrxMemoView& m = Text(b, 0, 0, 100, 20, c.text);
  m.DisplayFormat.Kind = c.kind;
  // Only the numeric kind gets a grouping pattern; the separators below then say which characters
  // the text uses.
  m.DisplayFormat.FormatStr = c.kind == TfrxFormatKind::fkNumeric ? "#,##0.00" : "";
  m.DisplayFormat.DecimalSeparator = c.decimal_separator;
  m.DisplayFormat.ThousandSeparator = c.thousand_separator;
  const Workbook w(Export(b.Finish()).text);
  // In the "empty" case there is no Data element, so the null node gives "" for both the type and
  // the value, matching the case's empty fields.
  const pugi::xml_node data = w.One("//Row[1]/Cell/Data");
  EXPECT_EQ(std::string(data.attribute("ss:Type").value()), c.type);
  EXPECT_EQ(std::string(data.child_value()), c.value);
}

// The last lambda names each instance after its case, so the names must be unique identifiers. In
// "format_separators", the decimal "," and thousands "." turn "1.234,50" into 1234.5.
// "text_format" stays a String even though 42 would parse, because the kind is fkText.
INSTANTIATE_TEST_SUITE_P(
    Cases, XmlCellTypeTest,
    testing::Values(
        TypeCase{"grouped", "1,234.50", TfrxFormatKind::fkNumeric, "", "", "Number", "1234.5"},
        TypeCase{"format_separators", "1.234,50", TfrxFormatKind::fkNumeric, ",", ".", "Number", "1234.5"},
        TypeCase{"negative", "-12.00", TfrxFormatKind::fkNumeric, "", "", "Number", "-12"},
        TypeCase{"currency", "$ 12.00", TfrxFormatKind::fkNumeric, "", "", "Number", "12"},
        TypeCase{"exponent", "1.5e3", TfrxFormatKind::fkNumeric, "", "", "Number", "1500"},
        TypeCase{"dash", "-", TfrxFormatKind::fkNumeric, "", "", "String", "-"},
        TypeCase{"letters_after", "12abc", TfrxFormatKind::fkNumeric, "", "", "String", "12abc"},
        TypeCase{"chinese", "鳳梨", TfrxFormatKind::fkNumeric, "", "", "String", "鳳梨"},
        TypeCase{"two_points", "1.2.3", TfrxFormatKind::fkNumeric, "", "", "String", "1.2.3"},
        TypeCase{"empty", "", TfrxFormatKind::fkNumeric, "", "", "", ""},
        TypeCase{"text_format", "42", TfrxFormatKind::fkText, "", "", "String", "42"}),
    [](const testing::TestParamInfo<TypeCase>& i) { return i.param.name; });

// Texts from the report can hold anything: the workbook stays well-formed XML, control characters
// other than TAB and LF are left out (XML 1.0 cannot hold them even as references).
TEST(XmlExportCells, ReportTextsCannotBreakTheDocument) {
  PreparedPagesBuilder b;
  TfrxReportPage& page = b.Page();
  // Markup characters in the page name must come back unchanged as the sheet name (checked below),
  // so they are escaped, not stripped.
  page.Name = "R&D <\"sheet\">";
  b.Band<TfrxMasterData>(37.8, 100);
  // Holds markup characters, a vertical tab and \x01 (both dropped), a TAB (kept) and CR LF, which
  // comes back as the single LF in the expected "a<b & \"c\"d\te\nf".
  Text(b, 0, 0, 200, 40, std::string("a<b & \"c\"\x0B") + "d\te\r\nf\x01");
  // With a numeric kind, "1&2" still becomes a String, since its whole text does not read as a
  // number.
  TfrxMemoView& number = Text(b, 0, 40, 200, 20, "1&2");
  number.DisplayFormat.Kind = TfrxFormatKind::fkNumeric;
  TfrxReport report;
  report.EngineOptions.SilentMode = true;
  // The report's name and author become the workbook's Title and Author, checked after parsing.
  report.ReportOptions.Name = "R&D <report>";
  report.ReportOptions.Author = "Ann & \"Bob\"";
  const Output out = Export(b.Finish(), [&](TfrxXMLExport& f) {
    f.Report = &report;
    // A creator holding a quote and markup must not end the XML declaration or add an element.
    f.Creator = "x\"?><evil/>";
  });
  // The dropped control character appears neither raw nor as a character reference.
  EXPECT_EQ(out.text.find("&#11;"), std::string::npos);
  EXPECT_EQ(out.text.find('\x0B'), std::string::npos);
  EXPECT_EQ(out.text.find("<evil/>"), std::string::npos);
  const Workbook w(out.text);
  // Reading the parsed values back shows that every escaped text returns to its original.
  EXPECT_STREQ(w.One("//Title").child_value(), "R&D <report>");
  EXPECT_STREQ(w.One("//Author").child_value(), "Ann & \"Bob\"");
  EXPECT_EQ(SheetNamesOf(w), std::vector<std::string>{"R&D <\"sheet\">"});
  EXPECT_STREQ(w.One("//Row[1]/Cell/Data").child_value(), "a<b & \"c\"d\te\nf");
  EXPECT_STREQ(w.One("//Row[2]/Cell/Data").attribute("ss:Type").value(), "String");
  EXPECT_STREQ(w.One("//Row[2]/Cell/Data").child_value(), "1&2");
}

TEST(XmlExportCells, PictureIsACellWithItsLookAndNoData) {
  PreparedPagesBuilder b = OnePage();
  auto& picture = b.View<TfrxPictureView>(0, 0, 40, 30);
  // A small image encoded as PNG, so the view has picture content, not only a frame.
  picture.Picture = EncodePng(Image(4, 4, 0xFF3366CCu));
  // All four frame sides are set, so the cell's style must list four Border elements.
  picture.Frame.Typ = ftLeft | ftRight | ftTop | ftBottom;
  const Workbook w(Export(b.Finish()).text);
  const pugi::xml_node cell = w.One("//Row[1]/Cell");
  ASSERT_TRUE(cell);
  EXPECT_FALSE(cell.child("Data"));
  const std::string style = cell.attribute("ss:StyleID").value();
  // Follows the cell's StyleID to its Style element.
  const std::string xpath = "//Style[@ss:ID='" + style + "']/Borders/Border";
  EXPECT_EQ(w.All(xpath.c_str()).size(), 4u);
}

// The page background reaches the sheet only when asked for: its fill shows through the
// transparent texts over it.
TEST(XmlExportCells, PageBackgroundOnlyWhenAsked) {
  for (bool background : {false, true}) {
    PreparedPagesBuilder b = OnePage();
    auto& page_background = b.View<TfrxPictureView>(0, 0, 300, 100);
    // The view's name is what marks it as the page background.
    page_background.Name = "_pagebackground";
    // The expected "#00ff00" reads the same under either byte order of the colour; compare
    // 0x0000FF becoming "#ff0000" in the styles test.
    page_background.Color = 0x00FF00;
    Text(b, 10, 10, 100, 20, "over");
    const Workbook w(Export(b.Finish(), [&](TfrxXMLExport& f) { f.Background = background; }).text);
    // Picks the cell whose Data text is "over", wherever the grid places it.
    const std::string style = w.One("//Cell[Data='over']").attribute("ss:StyleID").value();
    const std::string xpath = "//Style[@ss:ID='" + style + "']/Interior";
    EXPECT_STREQ(w.One(xpath.c_str()).attribute("ss:Color").value(), background ? "#00ff00" : "#ffffff") << background;
  }
}

// ---- styles ----

TEST(XmlExportStyles, EachGridStyleOnceWithItsLook) {
  PreparedPagesBuilder b = OnePage();
  TfrxMemoView& bold = Text(b, 0, 0, 100, 20, "bold");
  bold.Font.Style = fsBold | fsUnderline;
  // The low byte becomes the red component: 0x0000FF is written as "#ff0000".
  bold.Font.Color = 0x0000FF;  // red
  bold.Color = 0x00FF00;       // green fill
  bold.HAlign = TfrxHAlign::haRight;
  bold.Frame.Typ = ftBottom;
  // Colour, line style and width: a width of 2 comes out as ss:Weight 3 below.
  bold.Frame.BottomLine = {0x000000, TfrxFrameStyle::fsDouble, 2};
  Text(b, 0, 20, 100, 20, "plain");
  // Looks the same as "plain", so both cells share one style; that leaves 3 styles for 4 cells.
  Text(b, 0, 40, 100, 20, "plain too");
  TfrxMemoView& up = Text(b, 0, 60, 100, 20, "up");
  // With rotation 90 and bottom vertical alignment, the style below has ss:Rotate 90, Horizontal
  // "Right" and Vertical "Bottom".
  up.Rotation = 90;
  up.VAlign = TfrxVAlign::vaBottom;
  const Workbook w(Export(b.Finish()).text);
  // Style IDs follow the order in which a look first appears from the top: s0 bold, s1 plain, s2
  // rotated.
  EXPECT_EQ(w.All("//Styles/Style").size(), 3u);
  const pugi::xml_node s0 = w.One("//Style[@ss:ID='s0']");
  EXPECT_STREQ(s0.child("Font").attribute("ss:Color").value(), "#ff0000");
  EXPECT_STREQ(s0.child("Font").attribute("ss:Bold").value(), "1");
  EXPECT_STREQ(s0.child("Font").attribute("ss:Underline").value(), "Single");
  EXPECT_STREQ(s0.child("Interior").attribute("ss:Color").value(), "#00ff00");
  EXPECT_STREQ(s0.child("Alignment").attribute("ss:Horizontal").value(), "Right");
  const pugi::xml_node border = s0.child("Borders").child("Border");
  EXPECT_STREQ(border.attribute("ss:Position").value(), "Bottom");
  EXPECT_STREQ(border.attribute("ss:LineStyle").value(), "Double");
  EXPECT_STREQ(border.attribute("ss:Weight").value(), "3");
  // No fill is white; rotated text turns its alignment.
  EXPECT_STREQ(w.One("//Style[@ss:ID='s1']/Interior").attribute("ss:Color").value(), "#ffffff");
  const pugi::xml_node rotated = w.One("//Style[@ss:ID='s2']/Alignment");
  EXPECT_STREQ(rotated.attribute("ss:Rotate").value(), "90");
  EXPECT_STREQ(rotated.attribute("ss:Horizontal").value(), "Right");
  EXPECT_STREQ(rotated.attribute("ss:Vertical").value(), "Bottom");
  // Cells name their styles.
  EXPECT_STREQ(w.One("//Row[3]/Cell").attribute("ss:StyleID").value(), "s1");
}

TEST(XmlExportStyles, WithoutStylesNoStyleElementsNorReferences) {
  PreparedPagesBuilder b = OnePage();
  Text(b, 0, 0, 100, 20, "a");
  const Output out = Export(b.Finish(), [](TfrxXMLExport& f) { f.ExportStyles = false; });
  // The raw text is searched, so neither the Styles element nor any reference to a style may
  // appear anywhere.
  EXPECT_EQ(out.text.find("<Styles"), std::string::npos);
  EXPECT_EQ(out.text.find("ss:StyleID"), std::string::npos);
}

TEST(XmlExportStyles, NumberFormatsFromDisplayFormats) {
  // Spreadsheet patterns such as "#,##0.00" pass through unchanged; printf-style ones are
  // translated, so "%2.3n" gives "#,##0.000".
  const std::pair<const char*, const char*> cases[] = {
      {"%2.2f", "0.00"}, {"%g", "0.##"},         {"%2.2m", "#,##0.00"}, {"%2.0n", "#,##0"},
      {"%2.3n", "#,##0.000"}, {"%.1e", "0.0E+00"}, {"%2.2n", ""},          {"", ""},
      {"#,##0.00", "#,##0.00"}, {"0.000", "0.000"}, {"0.00E+00", "0.00E+00"}, {"%d", "#,##0.00"},
  };
  for (const auto& [format, expected] : cases) EXPECT_EQ(ExcelNumberFormat(format), expected) << format;
}

// ---- worksheets and page breaks ----

struct SplitCase {
  const char* name;
  std::vector<std::string> pages;
  std::vector<bool> on_previous;
  TfrxSplitToSheet split;
  // 0 means SetRowsCount is not called for the case.
  int rows_count;
  std::vector<std::string> sheets;
};

class XmlSplitTest : public testing::TestWithParam<SplitCase> {};

TEST_P(XmlSplitTest, WorksheetsWhereThePagesOrRowsSay) {
  const SplitCase& c = GetParam();
  const Workbook w(Export(Pages(c.pages, 2, c.on_previous), [&](TfrxXMLExport& f) {
                     f.Split = c.split;
                     // SetRowsCount is only called for a positive count, after Split has been set
                     // from the case.
                     if (c.rows_count) f.SetRowsCount(c.rows_count);
                   }).text);
  EXPECT_EQ(SheetNamesOf(w), c.sheets);
  // Every row of every page is somewhere, once.
  EXPECT_EQ(w.All("//Row[Cell/Data]").size(), c.pages.size() * 2);
}

// In "not_split" the one sheet takes the first page's name. "names_made_unique" shows that names
// are compared without letter case. In "rows_count" the six data rows (three pages of two) split
// four and two.
INSTANTIATE_TEST_SUITE_P(
    Cases, XmlSplitTest,
    testing::Values(
        SplitCase{"not_split", {"A", "B", "A"}, {}, TfrxSplitToSheet::ssNotSplit, 0, {"A"}},
        SplitCase{"same_name_one_sheet", {"A", "A", "A"}, {}, TfrxSplitToSheet::ssRPages, 0, {"A"}},
        SplitCase{"by_page_name", {"A", "A", "B"}, {}, TfrxSplitToSheet::ssRPages, 0, {"A", "B"}},
        // Names must differ: the third sheet's name is made unique.
        SplitCase{"names_made_unique", {"A", "B", "a"}, {}, TfrxSplitToSheet::ssRPages, 0, {"A", "B", "a (2)"}},
        SplitCase{"printed_on_previous_stays", {"A", "B", "C"}, {false, true, false},
                  TfrxSplitToSheet::ssPrintOnPrev, 0, {"A", "C"}},
        SplitCase{"unnamed_page", {""}, {}, TfrxSplitToSheet::ssRPages, 0, {"UnnamedPage_0"}},
        SplitCase{"rows_count", {"A", "A", "A"}, {}, TfrxSplitToSheet::ssRowsCount, 4, {"A", "A (2)"}}),
    [](const testing::TestParamInfo<SplitCase>& i) { return i.param.name; });

TEST(XmlExportSheets, RowsCount100Of250RowsGivesThreeSheets) {
  // Only the row count is set here, and that alone gives row splitting: 250 rows at 100 per sheet
  // make sheets of 100, 100 and 50.
  const Workbook w(Export(Pages({"P"}, 250), [](TfrxXMLExport& f) { f.SetRowsCount(100); }).text);
  const pugi::xpath_node_set sheets = w.All("/Workbook/Worksheet");
  ASSERT_EQ(sheets.size(), 3u);
  EXPECT_EQ(sheets[0].node().select_nodes("Table/Row").size(), 100u);
  EXPECT_EQ(sheets[2].node().select_nodes("Table/Row").size(), 50u);
  // 0 or less switches splitting off.
  TfrxXMLExport filter;
  filter.SetRowsCount(0);
  EXPECT_EQ(filter.Split, TfrxSplitToSheet::ssNotSplit);
}

std::vector<std::string> RowBreaks(const Workbook& w) {
  std::vector<std::string> rows;
  // Collects the Row value of every row break in document order.
  for (const auto& n : w.All("//PageBreaks/RowBreaks/RowBreak/Row")) rows.push_back(n.node().child_value());
  return rows;
}

// A page begins at a row break; the row numbers count from 0, as spreadsheet programs read them,
// and the empty rows above each page's first object are left out, so a report page fits a
// printed page.
TEST(XmlExportSheets, RowBreaksWhereThePagesBegin) {
  const TfrxPreparedPages pages = Pages({"A", "A", "A"}, 2);
  const Workbook w(Export(pages).text);
  // Three pages of two rows each begin at rows 0, 2 and 4; the first page needs no break, which
  // leaves 2 and 4.
  EXPECT_EQ(RowBreaks(w), (std::vector<std::string>{"2", "4"}));
  const pugi::xpath_node_set rows = w.All("//Table/Row");
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_STREQ(rows[2].node().child("Cell").child_value("Data"), "p2r1");

  // Without page breaks (or without empty lines) the gaps between the pages stay rows, unbroken.
  const Workbook unbroken(Export(pages, [](TfrxXMLExport& f) { f.ExportPageBreaks = false; }).text);
  EXPECT_TRUE(RowBreaks(unbroken).empty());
  // 8 = six data rows plus one gap row between each pair of the three pages.
  EXPECT_EQ(unbroken.All("//Table/Row").size(), 8u);
  const Workbook compact(Export(pages, [](TfrxXMLExport& f) { f.EmptyLines = false; }).text);
  EXPECT_TRUE(RowBreaks(compact).empty());
  EXPECT_EQ(compact.All("//Table/Row").size(), 6u);
}

TEST(XmlExportSheets, PageSetupFromTheSheetsFirstPage) {
  PreparedPagesBuilder b;
  // Page dimensions given to the builder as 297 by 210.
  TfrxReportPage& page = b.Page(297, 210);
  page.Orientation = TfrxPrinterOrientation::poLandscape;
  page.LeftMargin = 26.6;
  b.Band<TfrxMasterData>(37.8, 20);
  Text(b, 0, 0, 100, 20, "a");
  const Workbook w(Export(b.Finish()).text);
  EXPECT_STREQ(w.One("//PageSetup/Layout").attribute("x:Orientation").value(), "Landscape");
  // The left margin is written with two decimals.
  EXPECT_STREQ(w.One("//PageSetup/PageMargins").attribute("x:Left").value(), "1.00");
  EXPECT_STREQ(w.One("//Print/PaperSizeIndex").child_value(), "9");  // A4
}

// ---- output ----

TEST(XmlExportOutput, SameReportSameBytes) {
  const TfrxPreparedPages pages = Pages({"A", "B"}, 3);
  // Two exports of the same pages must give the same bytes, so style IDs, sheet names and row
  // order cannot depend on anything but the pages.
  EXPECT_EQ(Export(pages).text, Export(pages).text);
}

TEST(XmlExportOutput, GridPastTheCellBudgetIsAnErrorAndNoFile) {
  // One page of 50 text rows, a grid larger than the 20-cell budget set below.
  const TfrxPreparedPages pages = Pages({"A"}, 50);
  const Output refused = Export(pages, [](TfrxXMLExport& f) { f.MaxCells = 20; });
  // A refused grid writes no file at all, so Export finds no text.
  EXPECT_TRUE(refused.text.empty());
  ASSERT_EQ(refused.errors.size(), 1u);
  EXPECT_NE(refused.errors[0].find("cells"), std::string::npos) << refused.errors[0];
  // With MaxCells set to 0, the same grid exports without any error.
  EXPECT_TRUE(Export(pages, [](TfrxXMLExport& f) { f.MaxCells = 0; }).errors.empty());
}

TEST(XmlExportOutput, StreamTakesTheWorkbookAndNoTargetMeansNoExport) {
  std::ostringstream stream;
  TfrxXMLExport filter;
  // Only a stream is given, with no transport or file name, and ExportPages still reports success.
  filter.Stream = &stream;
  EXPECT_TRUE(ExportPages(Pages({"A"}), filter));
  EXPECT_NE(stream.str().find("<Workbook"), std::string::npos);
  TfrxXMLExport nowhere;
  // A filter with neither a stream nor a transport exports nothing and returns false.
  EXPECT_FALSE(ExportPages(Pages({"A"}), nowhere));
}

// ---- settings ----

// What the server's configuration says reaches the filter; stand-alone use has the filter's
// defaults.
TEST(XmlSettings, ReadFromTheFormatsSection) {
  // Boolean keys use "yes" and "no", and "pages" selects splitting by page name.
  const XmlSpreadsheetSettings site = ReadXmlSpreadsheetSettings(SettingsMap(SettingsValues{{"continuous", "no"},
                                                                              {"emptylines", "yes"},
                                                                              {"pagebreaks", "yes"},
                                                                              {"styles", "yes"},
                                                                              {"wysiwyg", "yes"},
                                                                              {"background", "no"},
                                                                              {"splittype", "pages"},
                                                                              {"splitrowscount", "100"}}));
  EXPECT_TRUE(site.empty_lines && site.page_breaks && site.styles && site.wysiwyg);
  EXPECT_FALSE(site.continuous || site.background);
  EXPECT_EQ(site.split, TfrxSplitToSheet::ssRPages);
  EXPECT_EQ(site.rows_count, 0);  // read for "rowscount" only
  // Without a "maxcells" key the budget stays at the default.
  EXPECT_EQ(site.max_cells, kDefaultMaxGridCells);

  // Each row is one settings section with the split, row count and cell budget it must produce.
  const struct {
    std::map<std::string, std::string> section;
    TfrxSplitToSheet split;
    int rows;
    size_t max_cells;
  } cases[] = {
      {{{"splittype", "rowscount"}, {"splitrowscount", "250"}}, TfrxSplitToSheet::ssRowsCount, 250, kDefaultMaxGridCells},
      {{{"splittype", "rowscount"}, {"splitrowscount", "0"}}, TfrxSplitToSheet::ssNotSplit, 0, kDefaultMaxGridCells},
      {{{"splittype", "printonprev"}, {"maxcells", "5000"}}, TfrxSplitToSheet::ssPrintOnPrev, 0, 5000},
      {{{"splittype", "Pages"}, {"maxcells", "0"}}, TfrxSplitToSheet::ssNotSplit, 0, 0},
      {{{"maxcells", "-5"}}, TfrxSplitToSheet::ssNotSplit, 0, 0},
  };
  for (const auto& c : cases) {
    const XmlSpreadsheetSettings s = ReadXmlSpreadsheetSettings(SettingsMap(c.section));
    EXPECT_EQ(s.split, c.split);
    EXPECT_EQ(s.rows_count, c.rows);
    EXPECT_EQ(s.max_cells, c.max_cells);
  }
  // A non-numeric "maxcells" throws.
  EXPECT_THROW(ReadXmlSpreadsheetSettings(SettingsMap(SettingsValues{{"maxcells", "lots"}})), std::exception);
  EXPECT_THROW(ReadXmlSpreadsheetSettings(SettingsMap(SettingsValues{{"splittype", "rowscount"}, {"splitrowscount", "x"}})),
               std::exception);
  // "splitrowscount" is only parsed when the split type is "rowscount", so a bad value is ignored
  // otherwise.
  EXPECT_NO_THROW(ReadXmlSpreadsheetSettings(SettingsMap(SettingsValues{{"splittype", "pages"}, {"splitrowscount", "x"}})));
}

// ---- sheet names ----

TEST(XmlSheetNames, ValidAndUnique) {
  SheetNames names;
  // ':', '/', '?', '*', '[' and ']' are removed, so the name drops from 24 characters to 18.
  EXPECT_EQ(names.Take("Sales: 2024/Q1 [draft]?*"), "Sales 2024Q1 draft");
  EXPECT_EQ(names.Take("sales 2024q1 draft"), "sales 2024q1 draft (2)");  // letter case ignored
  // An empty name becomes "Sheet".
  EXPECT_EQ(names.Take(""), "Sheet");
  // Apostrophes at the two ends are removed.
  EXPECT_EQ(names.Take("'quoted'"), "quoted");
  const std::string chinese = "銷售報表銷售報表銷售報表銷售報表銷售報表銷售報表銷售報表銷售報表";  // 32 characters
  const std::string taken = names.Take(chinese);
  // The length is counted in characters, not bytes: 31 characters of three UTF-8 bytes each is 93
  // bytes.
  EXPECT_EQ(taken, chinese.substr(0, 31 * 3));
  // For a duplicate, the name is cut to 27 characters so that the 4-character " (2)" keeps it at
  // 31.
  EXPECT_EQ(names.Take(chinese), chinese.substr(0, 27 * 3) + " (2)");
}

}  // namespace
}  // namespace rs::engine
