// The RTF export on prepared pages made in code: document frame, cells, rows, pages, header and
// footer modes, rich text and pictures. Every document written is also read back with the RTF
// document model, which must read it whole (balanced braces, nothing malformed).
#include "exports/rtf/rtf_export.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <sstream>

#include "engine/export/memory_transport.h"
#include "engine/export/prepared_pages_builder.h"
#include "engine/model/band.h"
#include "engine/model/memo_view.h"
#include "engine/model/views.h"
#include "engine/rtf/rtf_document.h"
#include "engine/rtf/rtf_plain_text.h"
#include "platform/image/encoders.h"

namespace rs::engine {
namespace {

// A fixed creation time, so every export in this file writes the same information group; the first
// document test formats its expected date from this same value.
constexpr std::time_t kFixedTime = 1700000000;

// Exports into a string and checks that it can be read back: no export errors, no parse error, and
// exactly one group at the root. The streamed failure messages, such as Errors.front() and the
// parse error's message, are only evaluated when their expectation fails.
std::string Export(const TfrxPreparedPages& pages, const std::function<void(TfrxRTFExport&)>& configure = {}) {
  std::ostringstream out;
  TfrxRTFExport filter;
  filter.Stream = &out;
  filter.CreationTime = kFixedTime;
  // The configure hook runs after the defaults are set, so a test can change any of them,
  // including resetting the fixed time.
  if (configure) configure(filter);
  EXPECT_TRUE(ExportPages(pages, filter));
  EXPECT_TRUE(filter.Errors.empty()) << filter.Errors.front();
  const std::string rtf = out.str();
  const TGmlRtf doc(rtf);
  EXPECT_FALSE(doc.ParseError()) << doc.ParseError()->message << "\n" << rtf;
  EXPECT_EQ(doc.Root().NodesCount(), 1) << "one document group";
  return rtf;
}

// Counts occurrences that may overlap, because the search resumes one character after each match:
// "aa" is found twice in "aaa".
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Puts a memo on the band added most recently and returns it, so a test can set more properties
// before calling Finish.
TfrxMemoView& Text(PreparedPagesBuilder& b, double left, double top, double width, double height,
                   const std::string& text) {
  auto& m = b.View<TfrxMemoView>(left, top, width, height);
  m.Text = text;
  return m;
}

// One default page with a single master data band. The band's first argument is its top: the
// page-range test passes 0 there to place objects at the top of the paper.
PreparedPagesBuilder OnePage() {
  PreparedPagesBuilder b;
  b.Page();
  b.Band<TfrxMasterData>(37.8, 400);
  return b;
}

// ---- the document ----

TEST(RtfExportDocument, FrameTablesInformationAndFirstSection) {
  PreparedPagesBuilder b = OnePage();
  TfrxMemoView& m = Text(b, 0, 0, 200, 20, "Hello");
  m.Font.Name = "Courier New";
  // The colour is stored with red in the low byte, so 0x0000FF must appear in the colour table as
  // red255.
  m.Font.Color = 0x0000FF;  // red
  const std::string rtf = Export(b.Finish(), [](TfrxRTFExport& f) {
    f.FileName = "out/Sales report.rtf";
    f.Creator = "Creator {x}";
  });
  // rfind with a start position of 0 tests only the very beginning, so this checks that the
  // document starts with this header.
  EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi\r\n{\\fonttbl{\\f0\\fcharset0 ", 0), 0u) << rtf;
  EXPECT_NE(rtf.find("Courier New;}"), std::string::npos);
  EXPECT_NE(rtf.find("{\\colortbl;"), std::string::npos);
  EXPECT_NE(rtf.find("\\red255\\green0\\blue0;"), std::string::npos);
  // Title from the file name without folder and extension; the author escaped; a fixed time.
  std::tm t{};
  // With a fixed time the creation date is written in local time, so the expected words are built
  // from the same value and the test passes in any time zone.
  localtime_r(&kFixedTime, &t);
  char created[64];
  std::snprintf(created, sizeof created, "{\\creatim\\yr%d\\mo%02d\\dy%02d\\hr%02d\\min%02d}}", t.tm_year + 1900,
                t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min);
  EXPECT_NE(rtf.find(std::string("{\\info{\\title Sales report}{\\author Creator \\{x\\}}") + created), std::string::npos)
      << rtf;
  // A4 with 10 mm margins.
  EXPECT_NE(rtf.find("\r\n\\pgwsxn11921\\pghsxn16860\\marglsxn565\\margrsxn565\\margtsxn565\\margbsxn565\r\n"),
            std::string::npos);
  // The first section is portrait, so no landscape word may appear anywhere in the document.
  EXPECT_EQ(rtf.find("\\lndscpsxn"), std::string::npos);
  EXPECT_EQ(rtf.substr(rtf.size() - 3), "}\r\n");
  // Plain-text reading turns each cell end into a tab, so one cell holding "Hello" reads as
  // "Hello\t".
  EXPECT_EQ(RtfToPlainText(rtf), "Hello\t");
}

TEST(RtfExportDocument, SameInputSameBytes) {
  // Builds new pages on each call, so the byte comparison below is between two independent exports
  // of equal input.
  auto pages = [] {
    PreparedPagesBuilder b = OnePage();
    Text(b, 0, 0, 200, 20, "x");
    return b.Finish();
  };
  EXPECT_EQ(Export(pages()), Export(pages()));
  // Without a fixed time, SOURCE_DATE_EPOCH gives one (in UTC).
  setenv("SOURCE_DATE_EPOCH", "86400", 1);
  const std::string rtf = Export(pages(), [](TfrxRTFExport& f) { f.CreationTime.reset(); });
  // Removed again so that later tests do not pick up this creation time.
  unsetenv("SOURCE_DATE_EPOCH");
  EXPECT_NE(rtf.find("{\\creatim\\yr1970\\mo01\\dy02\\hr00\\min00}"), std::string::npos);
}

TEST(RtfExportDocument, NothingToWriteToIsRefusedAndAFileThatCannotBeMadeIsAnError) {
  TfrxRTFExport filter;
  // Start fails when neither Stream nor FileName has been set.
  EXPECT_FALSE(filter.Start());

  PreparedPagesBuilder b = OnePage();
  Text(b, 0, 0, 200, 20, "x");
  TfrxRTFExport to_file;
  to_file.FileName = "/nonexistent-folder/report.rtf";
  // The folder does not exist, so exactly one error is recorded, and it names the file.
  ExportPages(b.Finish(), to_file);
  ASSERT_EQ(to_file.Errors.size(), 1u);
  EXPECT_NE(to_file.Errors[0].find("report.rtf"), std::string::npos);
}

// ---- cells ----

struct CellCase {
  const char* name;
  std::string text;
  std::function<void(TfrxMemoView&)> set;
  std::string expected;   // must appear in the document
  // An empty string means there is nothing to forbid; the test then skips the check.
  std::string forbidden = "";  // must not
};

class RtfCellTest : public testing::TestWithParam<CellCase> {};

TEST_P(RtfCellTest, Content) {
  const CellCase& c = GetParam();
  PreparedPagesBuilder b = OnePage();
  TfrxMemoView& m = Text(b, 0, 0, 300, 40, c.text);
  if (c.set) c.set(m);
  const std::string rtf = Export(b.Finish());
  EXPECT_NE(rtf.find(c.expected), std::string::npos) << rtf;
  if (!c.forbidden.empty()) {
    EXPECT_EQ(rtf.find(c.forbidden), std::string::npos) << rtf;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cells, RtfCellTest,
    testing::Values(
        CellCase{"Escapes", "a\\b{c}d", {}, " a\\\\b\\{c\\}d\\cell}"},
        CellCase{"Latin", "caf\xC3\xA9", {}, " caf\\u233\\'3f\\cell}"},
        // Units above 32767 are written as RTF's signed 16-bit numbers; beyond the BMP as pairs.
        CellCase{"Chinese", "\xE5\x8F\xB0\xE9\xB3\xB3", {}, " \\u21488\\'3f\\u-25357\\'3f\\cell}"},
        CellCase{"Emoji", "\xF0\x9F\x98\x80", {}, " \\u-10179\\'3f\\u-8704\\'3f\\cell}"},
        CellCase{"TabAndControlCharacters", "a\tb\x01" "c", {}, " a\\tab bc\\cell}"},
        CellCase{"TwoLines", "one\ntwo", {}, " one\\line\r\ntwo\\cell}"},
        CellCase{"ParagraphGap", "one\ntwo", [](TfrxMemoView& m) { m.ParagraphGap = 4; }, " one\\par\ntwo\\cell}"},
        CellCase{"CharacterWords",
                 "x",
                 [](TfrxMemoView& m) {
                   // Font size 12 is written as \fs24, since RTF counts font size in half points.
                   m.Font.Size = 12;
                   m.Font.Style = fsBold | fsItalic | fsUnderline | fsStrikeOut;
                 },
                 "{\\f0\\fs24\\i\\b\\ul\\strike\\cf"},
        CellCase{"ParagraphWords",
                 "x",
                 [](TfrxMemoView& m) {
                   m.GapX = 4;
                   // The expected \sb29 equals GapY 2 at the 14.5 twips per unit that the
                   // row-height test uses for 20 units giving 290.
                   m.GapY = 2;
                   m.CharSpacing = 2;
                   // Word breaking adds \hyphauto1 and \hyphcaps1 to the paragraph words.
                   m.WordBreak = true;
                 },
                 "\\sb29\\li30\\fi0\\expnd6\\expndtw30\\sl-218\\slmult0\\hyphauto1\\hyphcaps1 x\\cell}"},
        CellCase{"BlankTextHasNoParagraphWords", "  ", {}, "\\cf2   \\cell}", "\\sl-"},
        CellCase{"Alignment", "x", [](TfrxMemoView& m) { m.HAlign = TfrxHAlign::haRight; }, "\\qr{\\f0"},
        CellCase{"VerticalAlignment", "x", [](TfrxMemoView& m) { m.VAlign = TfrxVAlign::vaCenter; }, "\\clvertalc"},
        CellCase{"Fill", "x", [](TfrxMemoView& m) { m.Color = 0x00FF00; }, "\\clcbpat"},
        CellCase{"WhiteFillIsNoShading", "x", [](TfrxMemoView& m) { m.Color = kColorWhite; }, "x\\cell}", "\\clcbpat"},
        CellCase{"Borders",
                 "x",
                 [](TfrxMemoView& m) {
                   m.Frame.Typ = ftTop | ftLeft | ftBottom | ftRight;
                   // Width 2 is written as \brdrw40, against \brdrw20 for the other sides. Every
                   // side still starts with \brdrs, and the double and dash styles add \brdrdb and
                   // \brdrdashsm after the colour.
                   m.Frame.TopLine.Width = 2;
                   m.Frame.LeftLine.Style = TfrxFrameStyle::fsDouble;
                   m.Frame.BottomLine.Style = TfrxFrameStyle::fsDash;
                 },
                 "\\clbrdrt\\brdrs\\brdrw40\\brdrcf2\\clbrdrl\\brdrs\\brdrw20\\brdrcf2\\brdrdb\\clbrdrb\\brdrs\\brdrw20"
                 "\\brdrcf2\\brdrdashsm\\clbrdrr\\brdrs\\brdrw20\\brdrcf2\\cltxlrtb"},
        // A hyperlink field holds the text; the cell's end stays outside it. The target cannot
        // end the quoted string or the group.
        CellCase{"Hyperlink", "go", [](TfrxMemoView& m) { m.URL = "http://x/?q=\"a{b}\"&c=\xC3\xA9"; },
                 "{\\field{\\*\\fldinst{HYPERLINK \"http://x/?q=%22a\\{b\\}%22&c=\\u233\\'3f\" }}{\\fldrslt{go}}}\\cell}"},
        CellCase{"HtmlTags", "a<b>b</b><font color=\"#0000FF\">c</font>",
                 [](TfrxMemoView& m) { m.AllowHTMLTags = true; },
                 " \\cf2 a\\b b\\b0 \\cf3 c\\plain\\cell}"},
        CellCase{"HtmlBreakAndScripts", "H<sub>2</sub>O<br>x<sup>2</sup>",
                 [](TfrxMemoView& m) { m.AllowHTMLTags = true; },
                 "H\\sub 2\\nosupersub O\\line x\\super 2\\plain\\cell}"},
        CellCase{"TagsAreTextWithoutHtml", "<b>x</b>", {}, " <b>x</b>\\cell}"}),
    [](const testing::TestParamInfo<CellCase>& info) { return info.param.name; });

TEST(RtfExportRows, CellEdgesAndRowHeights) {
  PreparedPagesBuilder b = OnePage();
  Text(b, 0, 0, 100, 20, "a");
  Text(b, 100, 0, 150, 20, "b");
  const std::string rtf = Export(b.Finish());
  // Edges from the left margin (10 mm); exact row height 20 units at 14.5 twips each.
  EXPECT_NE(rtf.find("\\trowd\\trrh-290\\trgaph15\\clvertalt\\cltxlrtb\\cellx1502\\clvertalt\\cltxlrtb\\cellx3759"),
            std::string::npos)
      << rtf;
  // The first row's content opens with \pard\intbl followed by a group that repeats the row
  // definition.
  EXPECT_NE(rtf.find("\\pard\\intbl{\\trowd\\trrh-290\\trgaph15"), std::string::npos);
  const std::string minimum = Export(
      [] {
        PreparedPagesBuilder b = OnePage();
        Text(b, 0, 0, 100, 20, "a");
        return b.Finish();
      }(),
      [](TfrxRTFExport& f) { f.AutoSize = true; });
  EXPECT_NE(minimum.find("\\trowd\\trrh290\\trgaph15"), std::string::npos);
}

TEST(RtfExportRows, ObjectOverSeveralRowsIsOneMergedCell) {
  PreparedPagesBuilder b = OnePage();
  // A memo 60 high next to three memos 20 high gives three rows. The tall memo's text is written
  // once, in the first row, and the rows below only continue the merge.
  Text(b, 0, 0, 100, 60, "Tall");
  Text(b, 100, 0, 100, 20, "r1");
  Text(b, 100, 20, 100, 20, "r2");
  Text(b, 100, 40, 100, 20, "r3");
  const std::string rtf = Export(b.Finish());
  EXPECT_EQ(Count(rtf, " Tall\\cell}"), 1u);
  // Each row definition is written twice (before the cells and with \row).
  EXPECT_EQ(Count(rtf, "\\clvmgf"), 2u);
  // With each definition written twice, one first row gives 2 \clvmgf and two continuing rows give
  // 4 \clvmrg.
  EXPECT_EQ(Count(rtf, "\\clvmrg"), 4u);
  EXPECT_EQ(Count(rtf, "{\\fs19\\cell}"), 2u);  // 290 twips div 15, at most 20
  // The merged cells in rows two and three are empty, so those lines begin with a bare tab.
  EXPECT_EQ(RtfToPlainText(rtf), "Tall\tr1\t\n\tr2\t\n\tr3\t");
}

TEST(RtfExportRows, ObjectsOverlappingOthersStillGiveGrowingEdges) {
  PreparedPagesBuilder b = OnePage();
  // "over" lies wholly inside "under", yet in every row definition each \cellx must be larger than
  // the one before it.
  Text(b, 0, 0, 300, 40, "under");
  Text(b, 100, 10, 100, 20, "over");
  const std::string rtf = Export(b.Finish());
  size_t at = 0;
  while ((at = rtf.find("\\trowd", at)) != std::string::npos) {
    // A row's definition ends at whichever comes first, the next \pard or the next \row.
    const size_t end = std::min(rtf.find("\\pard", at), rtf.find("\\row", at));
    int last = -1;
    for (size_t x = rtf.find("\\cellx", at); x < end; x = rtf.find("\\cellx", x + 1)) {
      // The edge value starts right after the six characters of "\cellx".
      const int edge = std::atoi(rtf.c_str() + x + 6);
      EXPECT_GT(edge, last) << rtf.substr(at, end - at);
      last = edge;
    }
    at = end;
  }
  EXPECT_NE(RtfToPlainText(rtf).find("over"), std::string::npos);
}

// ---- pages ----

TEST(RtfExportPages, EachPageIsASectionWithItsPaper) {
  PreparedPagesBuilder b;
  for (int i = 0; i < 3; ++i) {
    // The second page is 297 × 210 with a 20 mm left margin. The other two are default pages,
    // whose words match the first section: A4 with 10 mm margins.
    TfrxReportPage& page = i == 1 ? b.Page(297, 210) : b.Page();
    if (i == 1) {
      page.Orientation = TfrxPrinterOrientation::poLandscape;
      page.LeftMargin = 20;
    }
    b.Band<TfrxMasterData>(37.8, 100);
    Text(b, 0, 0, 100, 20, "page " + std::to_string(i + 1));
  }
  const TfrxPreparedPages pages = b.Finish();
  const std::string rtf = Export(pages);
  // Two breaks, none after the last page; the second section carries the landscape paper.
  EXPECT_EQ(Count(rtf, "\\pard\\sect\r\n"), 2u);
  // The width is now greater than the height, and the left margin of 1130 twips is twice the 565
  // of 10 mm.
  EXPECT_NE(rtf.find("\\pard\\sect\r\n\\pgwsxn16860\\pghsxn11921\\marglsxn1130\\margrsxn565\\margtsxn565\\margbsxn565\r\n"
                     "\\lndscpsxn\r\n"),
            std::string::npos)
      << rtf;
  EXPECT_EQ(Count(rtf, "\\lndscpsxn"), 1u);
  // The first row of a new page asks for the page itself too.
  EXPECT_EQ(Count(rtf, "\\pard\\intbl\\pagebb"), 2u);
  EXPECT_LT(rtf.find("page 1"), rtf.find("\\sect"));
  EXPECT_GT(rtf.rfind("page 3"), rtf.rfind("\\sect"));
  // The landscape page's cells are measured from its own margin (20 mm).
  EXPECT_NE(rtf.find("\\cellx1514"), std::string::npos) << rtf;

  // Without page breaks, the same pages become one section with no break words, and the pages keep
  // their order.
  const std::string flowing = Export(pages, [](TfrxRTFExport& f) { f.ExportPageBreaks = false; });
  EXPECT_EQ(Count(flowing, "\\sect"), 0u);
  EXPECT_EQ(Count(flowing, "\\pagebb"), 0u);
  const std::string text = RtfToPlainText(flowing);
  EXPECT_LT(text.find("page 1"), text.find("page 2"));
  EXPECT_LT(text.find("page 2"), text.find("page 3"));
}

TEST(RtfExportPages, PageRangeAndAnObjectAtThePageTopAreKept) {
  PreparedPagesBuilder b;
  for (int i = 0; i < 3; ++i) {
    // The top margin is 0 and the band sits at 0, so the objects start at the very top edge of the
    // paper.
    b.Page().TopMargin = 0;
    b.Band<TfrxMasterData>(0, 100);  // objects right at the top of the paper
    Text(b, 0, 0, 100, 20, "page " + std::to_string(i + 1));
  }
  // Only pages 2 and 3 are exported, so one section break separates them.
  const std::string rtf = Export(b.Finish(), [](TfrxRTFExport& f) { f.PageNumbers = "2-3"; });
  EXPECT_EQ(RtfToPlainText(rtf), "page 2\t\n\npage 3\t");
  EXPECT_EQ(Count(rtf, "\\pard\\sect\r\n"), 1u);
}

// hfText: header and footer rows on every page; hfNone: none; hfPrint: the first page's header
// and the last page's footer, once each, in the document's own header and footer.
TEST(RtfExportPages, HeaderAndFooterModes) {
  PreparedPagesBuilder b;
  for (int i = 1; i <= 2; ++i) {
    b.Page();
    b.Band<TfrxPageHeader>(37.8, 20);
    Text(b, 0, 0, 200, 20, "Head " + std::to_string(i));
    b.Band<TfrxMasterData>(60, 20);
    Text(b, 0, 0, 200, 20, "Body " + std::to_string(i));
    b.Band<TfrxPageFooter>(1000, 20);
    Text(b, 0, 0, 200, 20, "Foot " + std::to_string(i));
  }
  const TfrxPreparedPages pages = b.Finish();
  const std::string text = RtfToPlainText(Export(pages));
  for (const char* t : {"Head 1", "Head 2", "Body 1", "Body 2", "Foot 1", "Foot 2"})
    EXPECT_NE(text.find(t), std::string::npos) << t;

  const std::string none =
      RtfToPlainText(Export(pages, [](TfrxRTFExport& f) { f.HeaderFooterMode = TfrxHeaderFooterMode::hfNone; }));
  EXPECT_NE(none.find("Body 1"), std::string::npos);
  EXPECT_NE(none.find("Body 2"), std::string::npos);
  for (const char* t : {"Head", "Foot"}) EXPECT_EQ(none.find(t), std::string::npos) << t;

  // In this mode the document's header and footer groups come before the body, which the check on
  // "Body 1" below confirms.
  const std::string print = Export(pages, [](TfrxRTFExport& f) { f.HeaderFooterMode = TfrxHeaderFooterMode::hfPrint; });
  const size_t header = print.find("{\\header \r\n"), footer = print.find("{\\footer \r\n");
  ASSERT_NE(header, std::string::npos);
  ASSERT_NE(footer, std::string::npos);
  EXPECT_LT(header, print.find("Head 1"));
  EXPECT_LT(print.find("Head 1"), footer);
  EXPECT_LT(footer, print.find("Foot 2"));
  // Page 2's header and page 1's footer are dropped entirely, not just moved.
  for (const char* t : {"Head 2", "Foot 1"}) EXPECT_EQ(print.find(t), std::string::npos) << t;
  EXPECT_EQ(Count(print, "Head 1"), 1u);
  EXPECT_EQ(Count(print, "Foot 2"), 1u);
  EXPECT_GT(print.find("Body 1"), print.find("Foot 2"));
}

// ---- rich text and pictures ----

TEST(RtfExportRich, SplicedWithItsFontsAndColoursRenumbered) {
  PreparedPagesBuilder b = OnePage();
  // This memo puts Arial in the document as font 0 and black as colour 2, as the cell tests show
  // with \cf2.
  Text(b, 0, 0, 200, 20, "plain");  // Arial (font 0), black
  auto& rich = b.View<TfrxRichView>(0, 30, 300, 60);
  rich.RichText =
      "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New Roman;}}"
      "{\\colortbl;\\red0\\green0\\blue255;\\red0\\green0\\blue0;}"
      "\\pard\\f1\\cf1 Blue {\\b times}\\par\r\n\\pard\\f0\\cf2 Black arial \\'e9 \xE2\x82\xAC\\par}";
  const std::string rtf = Export(b.Finish());
  // The rich text's Times New Roman becomes font 1 of the document; its blue a new colour, its
  // black the document's black.
  EXPECT_NE(rtf.find("{\\f1\\fcharset0 Times New Roman;}"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("\\red0\\green0\\blue255;"), std::string::npos);
  const size_t cell = rtf.find("Blue");
  ASSERT_NE(cell, std::string::npos);
  // The rich text's \f1\cf1 is renumbered: Times keeps font number 1, and blue, which is new to
  // the document, becomes colour 3.
  EXPECT_NE(rtf.rfind("\\f1\\cf3 Blue", cell), std::string::npos) << rtf;
  // Between the paragraphs the mark with the default paragraph, since the text's own \pard
  // words are gone; no paragraph mark before the cell's end.
  EXPECT_NE(rtf.find("times}\n\\par\\ql\\faroman\\fi0\\li0\\lin0\\ri0\\rin0\\sb0\\sa0\\sbauto0\\saauto0\\sl228"
                     "\\slmult1\\f0\\cf2 Black arial \\'e9 \\u8364 ?}\\cell}",
                     cell),
            std::string::npos)
      << rtf;
  // No \pard from the rich text survives anywhere in the document.
  EXPECT_EQ(rtf.find("\\pard\\f"), std::string::npos);
  EXPECT_NE(RtfToPlainText(rtf).find("Blue times\nBlack arial \xC3\xA9 \xE2\x82\xAC\t"), std::string::npos)
      << RtfToPlainText(rtf);
}

TEST(RtfExportRich, TextThatCannotBeSplicedSaysWhyInItsCell) {
  struct Case {
    const char* rich;
    const char* cell;
  } cases[] = {
      {"{\\rtf1 no paragraph}", "{{RTF text in a memo does not contain \\\\pard tags}\\cell}"},
      {"{\\rtf1{\\colortbl;\\red1\\red2;}\\pard x}", "{{Invalid RTF color table}\\cell}"},
      {"x", "{{Range for parsing [0, 1) is out of bounds [0, 1)}\\cell}"},
  };
  for (const Case& c : cases) {
    PreparedPagesBuilder b = OnePage();
    b.View<TfrxRichView>(0, 0, 300, 60).RichText = c.rich;
    const std::string rtf = Export(b.Finish());
    EXPECT_NE(rtf.find(c.cell), std::string::npos) << rtf;
  }
}

TEST(RtfExportPictures, EmbeddedAsHexadecimalDataInEachForm) {
  struct Case {
    TfrxRTFPictureType type;
    const char* words;
    const char* data;  // the first bytes of the picture, in hexadecimal
  } cases[] = {
      {TfrxRTFPictureType::gpPNG, "\\picw40\\pich30\\picwgoal600\\pichgoal450\\picscalex98", "\\pngblip\r\n89504E47"},
      {TfrxRTFPictureType::gpJPG, "\\picw40\\pich30\\picwgoal600\\pichgoal450", "\\jpegblip\r\nFFD8FF"},
      {TfrxRTFPictureType::gpBMP, "{\\pict\\wmetafile8\\picw1058\\pich794\\picwgoal600\\pichgoal450\\picbmp\\picbpp24",
       "\r\n010009000003"},
      {TfrxRTFPictureType::gpEMF, "\\picwgoal", "\\emfblip\r\n01000000"},
  };
  for (const Case& c : cases) {
    PreparedPagesBuilder b = OnePage();
    auto& picture = b.View<TfrxPictureView>(0, 0, 40, 30);
    picture.Picture = EncodePng(Image(4, 4, 0xFF3366CCu));
    // The URL wraps the picture in a hyperlink field, which is checked below.
    picture.URL = "http://example.com/";
    const std::string rtf = Export(b.Finish(), [&](TfrxRTFExport& f) { f.PictureType = c.type; });
    EXPECT_NE(rtf.find(c.words), std::string::npos) << rtf.substr(0, 2000);
    EXPECT_NE(rtf.find(c.data), std::string::npos) << rtf.substr(0, 2000);
    EXPECT_NE(rtf.find("{\\sb0\\li0\\sl0\\slmult0 {\\field{\\*\\fldinst{HYPERLINK \"http://example.com/\" }}{\\fldrslt{{\\pict"),
              std::string::npos);
    // 64 bytes per line: no line of hexadecimal digits is longer than 128.
    std::istringstream lines(rtf);
    // getline splits only on \n, so each line keeps its \r. A line of 64 bytes is 128 digits plus
    // the \r, which is the 129 allowed.
    for (std::string line; std::getline(lines, line);) {
      const bool hex = line.find_first_not_of("0123456789ABCDEF\r") == std::string::npos;
      EXPECT_TRUE(!hex || line.size() <= 129u) << line.size();
    }
  }
}

TEST(RtfExportPictures, SwitchedOffPicturesKeepTheirCellsAndBorders) {
  PreparedPagesBuilder b = OnePage();
  // Pictures are switched off, so this PNG must leave no \pict in the document, but its cell must
  // still be there.
  b.View<TfrxPictureView>(0, 0, 40, 30).Picture = EncodePng(Image(4, 4, 0xFF3366CCu));
  Text(b, 40, 0, 100, 30, "beside");
  auto& line = b.View<TfrxLineView>(0, 40, 140, 0);
  // A line of height zero with a top frame is written as a cell's top border.
  line.Frame.Typ = ftTop;
  const std::string rtf = Export(b.Finish(), [](TfrxRTFExport& f) { f.ExportPictures = false; });
  EXPECT_EQ(rtf.find("\\pict"), std::string::npos);
  // Every cell defined in a row has its end mark, so the row keeps its shape.
  size_t at = 0;
  while ((at = rtf.find("\\trowd", at)) != std::string::npos) {
    // The content runs from the first \pard\intbl to the repeated definition that opens with
    // \pard\intbl{. Cell ends are counted only within that span and compared with the \cellx count
    // in the definition.
    const size_t content = rtf.find("\\pard\\intbl", at), end = rtf.find("\\pard\\intbl{", content);
    EXPECT_EQ(Count(rtf.substr(at, content - at), "\\cellx"), Count(rtf.substr(content, end - content), "\\cell}"));
    // The next row is searched for from the end of this one.
    at = rtf.find("\\row}", end);
  }
  EXPECT_NE(rtf.find("\\clbrdrt"), std::string::npos) << "the line stays a border";
}

}  // namespace
}  // namespace rs::engine
