/*
 * Checks the CSV export byte for byte. Each test builds prepared pages in memory with
 * PreparedPagesBuilder and runs ExportPages into a memory transport. It then reads the text stored
 * under the export's file name. Export sets the file name, a ";" separator and UTF-8 before the
 * optional configure runs, so each case changes only what it tests. OneField puts one memo on a
 * page and strips the row end, leaving just the field.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/export/memory_transport.h"
#include "engine/export/prepared_pages_builder.h"
#include "engine/model/band.h"
#include "engine/model/memo_view.h"
#include "engine/model/views.h"
#include "exports/csv/csv_export.h"

namespace rs::engine {
namespace {

// started is what ExportPages returned; errors is the filter's Errors list as it stood after the
// export.
struct Output {
  bool started = false;
  std::string text;
  std::vector<std::string> errors;
};

// configure runs last, so it can undo the defaults, for example clear the separator or turn UTF8
// off.
Output Export(const TfrxPreparedPages& pages, const std::function<void(TfrxCSVExport&)>& configure = {}) {
  TfrxMemoryTransport transport;
  TfrxCSVExport filter;
  filter.SetIOTransport(&transport);
  filter.FileName = "out/report.csv";
  filter.Separator = ";";
  filter.UTF8 = true;
  if (configure) configure(filter);
  Output out;
  out.started = ExportPages(pages, filter);
  out.text = transport.files["out/report.csv"];
  out.errors = filter.Errors;
  return out;
}

TfrxMemoView& Text(PreparedPagesBuilder& b, double left, double top, double width, double height,
                   const std::string& text) {
  auto& m = b.View<TfrxMemoView>(left, top, width, height);
  m.Text = text;
  return m;
}

// One page with a single master-data band, which the Text calls that follow place their memos on.
PreparedPagesBuilder OnePage() {
  PreparedPagesBuilder b;
  b.Page();
  b.Band<TfrxMasterData>(0, 400);
  return b;
}

// One memo on a page: the field it gives, as the file holds it.
std::string OneField(const std::string& text, const std::function<void(TfrxCSVExport&)>& configure = {},
                     double width = 200) {
  PreparedPagesBuilder b = OnePage();
  Text(b, 0, 0, width, 20, text);
  std::string out = Export(b.Finish(), configure).text;
  // Only one trailing CRLF is removed, and only if present, so an empty output stays empty and
  // compares equal to an empty field.
  if (out.size() >= 2 && out.compare(out.size() - 2, 2, "\r\n") == 0) out.resize(out.size() - 2);
  return out;
}

TEST(CsvFields, QuotingAndControlCharacters) {
  // keep_controls turns NoSysSymbols off, so line breaks and tabs are kept and the field is
  // quoted; forced turns quoting on for every non-empty field.
  auto keep_controls = [](TfrxCSVExport& f) { f.NoSysSymbols = false; };
  auto forced = [](TfrxCSVExport& f) { f.ForcedQuotes = true; };
  struct Case {
    const char* name;
    std::string text;
    std::function<void(TfrxCSVExport&)> configure;
    std::string field;
  } cases[] = {
      {"plain", "Alfa", {}, "Alfa"},
      {"the separator is quoted", "a;b", {}, "\"a;b\""},
      {"quotes are doubled", "say \"hi\"", {}, "\"say \"\"hi\"\"\""},
      {"a line break is one blank", "charlie\ndelta", {}, "charlie delta"},
      {"CR LF is one blank", "charlie\r\ndelta", {}, "charlie delta"},
      {"a tab is one blank", "a\tb", {}, "a b"},
      {"trailing empty lines show nothing", "end\n\n", {}, "end"},
      {"without NoSysSymbols a line break stays, quoted", "charlie\ndelta", keep_controls,
       "\"charlie\r\ndelta\""},
      {"without NoSysSymbols a tab stays, quoted", "a\tb", keep_controls, "\"a\tb\""},
      {"other control characters are dropped", "a\x01" "b\x1B", {}, "ab"},
      {"... also without NoSysSymbols", "a\x01" "b", keep_controls, "ab"},
      {"ForcedQuotes quotes plain text", "Alfa", forced, "\"Alfa\""},
      {"ForcedQuotes leaves an empty field empty", "", forced, ""},
      {"an empty text is an empty field", "", {}, ""},
      {"non-ASCII text is kept in UTF-8", "台北 Grüße", {}, "台北 Grüße"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(OneField(c.text, c.configure), c.field);
  }
}

TEST(CsvFields, WrappedMemoKeepsItsWordsApart) {
  // The box is far too narrow for the text on one line: a field holds the text, not the lines.
  PreparedPagesBuilder b = OnePage();
  // At 40 wide the memo wraps onto several lines, yet the field joins the words with single
  // blanks.
  auto& m = Text(b, 0, 0, 40, 60, "charlie delta echo");
  m.WordWrap = true;
  EXPECT_EQ(Export(b.Finish()).text, "charlie delta echo\r\n");
}

// Columns come from the memos' edges at 0, 100 and 200, which gives two. Title spans both, so its
// row ends with one separator. Rows start at tops 0, 20, 40, 60 and 100, and the strip from 80 to
// 100 holds nothing, so it gives the empty line.
TEST(CsvRows, ColumnsStayColumns) {
  PreparedPagesBuilder b = OnePage();
  Text(b, 0, 0, 200, 20, "Title");         // spans both columns
  Text(b, 0, 20, 100, 20, "Name");
  Text(b, 100, 20, 100, 20, "Amount");
  Text(b, 100, 40, 100, 20, "Total");      // nothing in the first column
  Text(b, 0, 60, 100, 20, "Last");         // nothing in the second column
  Text(b, 0, 100, 100, 20, "After a gap");  // a row of no object lies between
  EXPECT_EQ(Export(b.Finish()).text,
            "Title;\r\n"
            "Name;Amount\r\n"
            ";Total\r\n"
            "Last;\r\n"
            "\r\n"
            "After a gap;\r\n");
}

TEST(CsvRows, SeparatorOfSeveralCharacters) {
  // Fields end with the first character; further cells of a spanning object write all of it.
  PreparedPagesBuilder b = OnePage();
  Text(b, 0, 0, 300, 20, "Wide");
  Text(b, 0, 20, 100, 20, "a");
  Text(b, 100, 20, 100, 20, "b");
  Text(b, 200, 20, 100, 20, "c");
  // "Wide|" then "|#" twice, less the row's last character.
  EXPECT_EQ(Export(b.Finish(), [](TfrxCSVExport& f) { f.Separator = "|#"; }).text, "Wide||#|\r\na|b|c\r\n");
}

// In UTF-8 "§" is more than one byte; the whole separator is written, and the field that contains
// it is quoted.
TEST(CsvRows, NonAsciiSeparatorIsNeverCut) {
  PreparedPagesBuilder b = OnePage();
  Text(b, 0, 0, 200, 20, "Wide");
  Text(b, 0, 20, 100, 20, "a§b");
  Text(b, 100, 20, 100, 20, "c");
  EXPECT_EQ(Export(b.Finish(), [](TfrxCSVExport& f) { f.Separator = "§"; }).text, "Wide§\r\n\"a§b\"§c\r\n");
}

// The page without a band or objects adds no line at all, not even an empty one.
TEST(CsvRows, PagesFollowOneAnotherAndEmptyPagesWriteNothing) {
  PreparedPagesBuilder b;
  b.Page();
  b.Band<TfrxMasterData>(0, 40);
  Text(b, 0, 0, 100, 20, "one");
  b.Page();  // no objects
  b.Page();
  b.Band<TfrxMasterData>(0, 40);
  Text(b, 0, 0, 100, 20, "three");
  EXPECT_EQ(Export(b.Finish()).text, "one\r\nthree\r\n");
}

// Here ByteOrderMark adds its bytes only with UTF-8: the ANSI case sets it too, but its expected
// bytes start with the text.
TEST(CsvEncoding, CodePagesAndByteOrderMark) {
  struct Case {
    const char* name;
    std::string text;
    std::function<void(TfrxCSVExport&)> configure;
    std::string bytes;
  } cases[] = {
      {"UTF-8 with a byte-order mark", "Grüße", [](TfrxCSVExport& f) { f.ByteOrderMark = true; },
       "\xEF\xBB\xBF" "Gr\xC3\xBC\xC3\x9F" "e\r\n"},
      {"UTF-8 without", "Grüße", {}, "Gr\xC3\xBC\xC3\x9F" "e\r\n"},
      {"ANSI 1252: Chinese becomes ?", "台北 €5",
       [](TfrxCSVExport& f) { f.UTF8 = false, f.AnsiCodePage = 1252, f.ByteOrderMark = true; }, "?? \x80" "5\r\n"},
      {"OEM 437 wins over UTF-8", "ü─",
       [](TfrxCSVExport& f) { f.OEMCodepage = true, f.OemCodePage = 437; }, "\x81\xC4\r\n"},
      {"OEM 437 without ANSI detour keeps box drawing", "┌┐",
       [](TfrxCSVExport& f) { f.UTF8 = false, f.OEMCodepage = true, f.OemCodePage = 437; }, "\xDA\xBF\r\n"},
      {"a malformed byte never reaches a UTF-8 file", "a\xFF" "b", {}, "a\xEF\xBF\xBD" "b\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PreparedPagesBuilder b = OnePage();
    Text(b, 0, 0, 200, 20, c.text);
    EXPECT_EQ(Export(b.Finish(), c.configure).text, c.bytes);
  }
}

TEST(CsvEncoding, QuestionMarkSeparatorQuotesTextTheCodePageCannotHold) {
  PreparedPagesBuilder b = OnePage();
  Text(b, 0, 0, 100, 20, "台");
  Text(b, 100, 0, 100, 20, "x");
  // In code page 1252 "台" becomes "?", the same as the separator, so that field is quoted: the row
  // is "?" in quotes, then the separator, then x.
  const Output out = Export(b.Finish(), [](TfrxCSVExport& f) { f.UTF8 = false, f.AnsiCodePage = 1252, f.Separator = "?"; });
  EXPECT_EQ(out.text, "\"?\"?x\r\n");
}

// Three refusals: no transport set, an unknown ANSI code page (export not started, one error
// naming 4242), and a transport that refuses the file name.
TEST(CsvStart, RefusesWithoutOutputAndReportsUnknownCodePages) {
  PreparedPagesBuilder b = OnePage();
  Text(b, 0, 0, 100, 20, "x");
  TfrxPreparedPages pages = b.Finish();
  TfrxCSVExport no_output;
  EXPECT_FALSE(ExportPages(pages, no_output));

  const Output unknown = Export(pages, [](TfrxCSVExport& f) { f.UTF8 = false, f.AnsiCodePage = 4242; });
  EXPECT_FALSE(unknown.started);
  ASSERT_EQ(unknown.errors.size(), 1u);
  EXPECT_NE(unknown.errors[0].find("4242"), std::string::npos);

  TfrxMemoryTransport transport;
  transport.refuse.insert("out/report.csv");
  TfrxCSVExport refused;
  refused.SetIOTransport(&transport);
  refused.FileName = "out/report.csv";
  EXPECT_FALSE(ExportPages(pages, refused));
}

TEST(CsvStart, DefaultSeparatorIsTheListSeparator) {
  TfrxCSVExport filter;
  EXPECT_EQ(filter.Separator, ",");
  PreparedPagesBuilder b = OnePage();
  Text(b, 0, 0, 100, 20, "a,b");
  Text(b, 100, 0, 100, 20, "c");
  // An empty separator stands for the list separator too.
  EXPECT_EQ(Export(b.Finish(), [](TfrxCSVExport& f) { f.Separator.clear(); }).text, "\"a,b\",c\r\n");
}

}  // namespace
}  // namespace rs::engine
