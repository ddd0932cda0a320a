/*
 * Tests the HTML table export by building prepared pages in memory, running the filter through an
 * in-memory transport and reading back the text it wrote. The Export helper wires the transport,
 * sets a default file name, applies an optional configure callback, and returns the stored files,
 * the filter's own list of written names and its errors. Tests cover cell layout and spans,
 * escaping of cell content, row heights, the rounding, paragraph and colour helpers, and the file
 * layouts of single-file, multipage, navigator, server and stream modes. They also cover pictures,
 * the style sheet and outline and navigator templates, and most check tag balance with
 * ExpectBalanced.
 */
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>

#include "engine/export/memory_transport.h"
#include "engine/export/prepared_pages_builder.h"
#include "engine/model/band.h"
#include "engine/model/memo_view.h"
#include "engine/model/report.h"
#include "engine/model/views.h"
#include "engine/report_error.h"
#include "exports/html/html_export.h"
#include "exports/html/html_navigator.h"
#include "exports/html/html_styles.h"
#include "exports/html/html_text.h"
#include "platform/image/encoders.h"

namespace rs::engine {
namespace {

using MemoryTransport = TfrxMemoryTransport;

// Holds what one export produced: file contents keyed by the name the transport was given, the
// names the filter recorded in order, and its error messages.
struct Output {
  std::map<std::string, std::string> files;
  std::vector<std::string> written;  // filter.Files
  std::vector<std::string> errors;
};

// The configure callback runs after FileName is set, so a test may replace the name or set Stream.
// Transport and filter are locals, so everything is copied into the Output before they go out of
// scope.
Output Export(const TfrxPreparedPages& pages, const std::function<void(TfrxHTMLExport&)>& configure = {}) {
  MemoryTransport transport;
  TfrxHTMLExport filter;
  filter.SetIOTransport(&transport);
  filter.FileName = "out/report.html";
  if (configure) configure(filter);
  ExportPages(pages, filter);
  return {transport.files, filter.Files, filter.Errors};
}

// Counts overlapping hits because each search restarts one character past the previous hit, so
// "aa" is found twice in "aaa".
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Tags that must open and close in pairs: the document parses into the tree it means.
void ExpectBalanced(const std::string& html) {
  // The tag must be followed by a space or ">", so "<b" does not count "<body" or "<br", and "<s"
  // does not count "<span", "<sub" or "<sup".
  for (const char* tag : {"table", "tr", "a", "b", "i", "u", "s", "sub", "sup", "span", "p", "html", "head", "body",
                          "style", "script", "title", "ul", "li"}) {
    const std::regex open(std::string("<") + tag + "[ >]"), close(std::string("</") + tag + ">");
    const auto opened = std::distance(std::sregex_iterator(html.begin(), html.end(), open), std::sregex_iterator());
    const auto closed = std::distance(std::sregex_iterator(html.begin(), html.end(), close), std::sregex_iterator());
    EXPECT_EQ(opened, closed) << "<" << tag << "> in\n" << html;
  }
  // A cell is either written as <td/> or opened and closed.
  const std::regex td_open("<td(?![^>]*/>)[^>]*>"), td_close("</td>");
  // The lookahead skips cells that end in "/>", such as the bare <td/> of the column-width row,
  // because those never get a closing tag.
  EXPECT_EQ(std::distance(std::sregex_iterator(html.begin(), html.end(), td_open), std::sregex_iterator()),
            std::distance(std::sregex_iterator(html.begin(), html.end(), td_close), std::sregex_iterator()));
}

// Adds a memo through the builder and returns it by reference, so callers can set font, URL or
// other fields afterwards.
TfrxMemoView& Text(PreparedPagesBuilder& b, double left, double top, double width, double height,
                   const std::string& text) {
  auto& m = b.View<TfrxMemoView>(left, top, width, height);
  m.Text = text;
  return m;
}

// One page whose first band starts at the paper's top-left corner of the printable area.
PreparedPagesBuilder OnePage() {
  PreparedPagesBuilder b;
  b.Page();
  // A single band from 0 to 400 gives every view placed at the top of the page room to sit inside
  // it.
  b.Band<TfrxMasterData>(0, 400);
  return b;
}

// ---- cells ----

TEST(HtmlExportCells, SpanningObjectWrittenOnceWithItsSpans) {
  // The edges form columns at 0, 30, 60, 90 and 110 and rows at 0, 30, 60 and 80. The 90x60 memo
  // covers three columns and two rows, which gives colspan 3 and rowspan 2.
  PreparedPagesBuilder b = OnePage();
  Text(b, 0, 0, 90, 60, "Wide");
  Text(b, 0, 60, 30, 20, "b");
  Text(b, 30, 60, 30, 20, "c");
  Text(b, 60, 60, 30, 20, "d");
  Text(b, 90, 0, 20, 30, "e");
  Text(b, 90, 30, 20, 30, "f");
  const Output out = Export(b.Finish());
  const std::string& html = out.files.at("out/report.html");
  // A spanning memo must produce one cell with spans, not one cell for each grid cell it covers.
  EXPECT_EQ(Count(html, "colspan=\"3\" rowspan=\"2\""), 1u);
  EXPECT_EQ(Count(html, ">Wide<"), 1u);
  // Row one: the wide cell and "e"; row two: only "f" (the wide cell covers the rest).
  EXPECT_NE(html.find("<tr style=\"height:29px\"><td colspan=\"3\" rowspan=\"2\" class=\"s0\">Wide</td><td class=\"s0\">e</td></tr>"),
            std::string::npos)
      << html;
  // The second row holds only "f", because the wide cell already occupies columns 0 to 90 there
  // through its rowspan.
  EXPECT_NE(html.find("<tr style=\"height:29px\"><td class=\"s0\">f</td></tr>"), std::string::npos);
  ExpectBalanced(html);
}

// Describes one parameterised cell case: the memo text, whether AllowHTMLTags is on, and the URL
// and target to set. The last two fields are substrings to look for in the document. An empty
// forbidden string skips the absence check.
struct CellCase {
  const char* name;
  std::string text;
  bool html_tags;
  std::string url;
  std::string target;
  std::string expected;   // must appear
  std::string forbidden;  // must not appear
};

class HtmlCellTest : public testing::TestWithParam<CellCase> {};

TEST_P(HtmlCellTest, CellContent) {
  const CellCase& c = GetParam();
  PreparedPagesBuilder b = OnePage();
  TfrxMemoView& m = Text(b, 0, 0, 200, 20, c.text);
  m.AllowHTMLTags = c.html_tags;
  m.URL = c.url;
  // The lambda captures the case by reference. That is sound because Export calls it before
  // ExportPages, while the case is still alive.
  const Output out = Export(b.Finish(), [&](TfrxHTMLExport& f) { f.URLTarget = c.target; });
  const std::string& html = out.files.at("out/report.html");
  EXPECT_NE(html.find(c.expected), std::string::npos) << html;
  if (!c.forbidden.empty()) {
    EXPECT_EQ(html.find(c.forbidden), std::string::npos) << html;
  }
  ExpectBalanced(html);
}

// The name lambda turns each case name into the test name, so names must be unique and made of
// letters, digits and underscores. The cases show several things. Only known tags become HTML even
// with AllowHTMLTags on, and a script tag stays escaped text. Font colour becomes a span style.
// Newlines become <br>. A quote in the target is escaped so it cannot close the attribute. "@5"
// becomes an anchor link to page 5 when there is one file.
INSTANTIATE_TEST_SUITE_P(
    Cases, HtmlCellTest,
    testing::Values(
        CellCase{"empty_text_gives_nbsp_and_1px_font", "", false, "", "",
                 "<td class=\"s0\" style=\"font-size:1px\">&nbsp;</td>", ""},
        CellCase{"script_without_tags_is_text", "<script>alert(\"x\")</script>", false, "", "",
                 "&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;", "<script>alert"},
        CellCase{"script_with_tags_is_still_text", "<b>bold</b> <script>x</script>", true, "", "",
                 "<b>bold</b> &lt;script&gt;x&lt;/script&gt;", "<script>x"},
        CellCase{"tags_without_AllowHTMLTags_show_as_written", "<b>not bold</b>", false, "", "",
                 "&lt;b&gt;not bold&lt;/b&gt;", "<b>not"},
        CellCase{"known_tags_become_html", "a<i>b</i><font color=\"#ff0000\">c</font>x<sup>2</sup>", true, "", "",
                 "a<i>b</i><span style=\"color:#ff0000\">c</span>x<sup>2</sup>", ""},
        CellCase{"line_breaks", "one\ntwo\n", false, "", "", ">one<br>two</td>", ""},
        CellCase{"url_and_target_escaped_and_quoted", "go", false, "http://x/?a=\"b\"&c=<d>",
                 "_blank\" onclick=\"evil()",
                 "<a href=\"http://x/?a=&quot;b&quot;&amp;c=&lt;d&gt;\" target=\"_blank&quot; onclick=&quot;evil()\">go</a>",
                 "onclick=\"evil"},
        CellCase{"page_link_in_one_file", "p5", false, "@5", "", "<a href=\"#PageN5\">p5</a>", ""}),
    [](const testing::TestParamInfo<CellCase>& info) { return std::string(info.param.name); });

// Two memos stacked at 10.3 and 0.6 units tall give rows of 10px and 1px. The table then closes
// with the column row, which sets the single column's width of 50.
TEST(HtmlExportRows, HeightsRoundFromReportUnits) {
  PreparedPagesBuilder b = OnePage();
  Text(b, 0, 0, 50, 10.3, "a");
  Text(b, 0, 10.3, 50, 0.6, "b");
  const std::string html = Export(b.Finish()).files.at("out/report.html");
  EXPECT_NE(html.find("<tr style=\"height:10px\"><td class=\"s0\">a</td>"), std::string::npos) << html;
  EXPECT_NE(html.find("<tr style=\"height:1px\"><td class=\"s0\">b</td>"), std::string::npos);
  // This last row has one empty self-closing cell per column, and it carries the column widths in
  // a fixed "height: 1px" form.
  EXPECT_NE(html.find("<tr style=\"height: 1px\"><td width=\"50\"/></tr>"), std::string::npos);
}

TEST(HtmlExportRows, SingleEdgeGivesOnlyTheColumnRow) {
  PreparedPagesBuilder b = OnePage();
  // A zero-size memo adds one edge in each direction, so there are no cell rows. Only the column
  // row, with a bare <td/>, sits right before </table>.
  Text(b, 10, 10, 0, 0, "");
  const std::string html = Export(b.Finish()).files.at("out/report.html");
  EXPECT_NE(html.find("<tr style=\"height: 1px\"><td/></tr>\r\n</table>"), std::string::npos) << html;
  ExpectBalanced(html);
}

// Exact halves go to the nearest even integer (10.5 gives 10, 11.5 gives 12, -0.5 gives 0), while
// other values round normally (2.51 gives 3, 0.4 gives 0).
TEST(HtmlExportHelpers, RoundingHalvesToEven) {
  for (auto [value, expected] : std::vector<std::pair<double, int>>{{10.5, 10}, {11.5, 12}, {0.4, 0}, {-0.5, 0}, {2.51, 3}})
    EXPECT_EQ(HtmlRound(value), expected) << value;
}

TEST(HtmlExportHelpers, ParagraphsOnlyForTextOfSeveralLines) {
  struct Case {
    std::vector<std::string> lines;
    bool paragraph_gap;
    std::string expected;
  };
  // With paragraph_gap, each line becomes a <p>; without it, lines are joined by <br>. A single
  // line, or a line followed only by an empty one, stays bare text with no <p>.
  for (const Case& c : std::vector<Case>{
           {{"a", "b"}, true, "<p>a</p><p>b</p>"},
           {{"a", "b"}, false, "a<br>b"},
           {{"a", ""}, true, "a"},  // a final line break is no second paragraph
           {{"a"}, true, "a"},
       })
    EXPECT_EQ(MemoToHtml(c.lines, false, c.paragraph_gap), c.expected) << c.lines.size() << c.paragraph_gap;
}

TEST(HtmlExportHelpers, ColoursAreRgbHexWithSystemColoursResolved) {
  // The low byte is red, so 0x563412 gives #123456. Values with a set high bit resolve to fixed
  // colours through the export's own table, and kColorNone, like 0x800000FF and 0xFF000005, comes
  // out as white.
  const std::pair<uint32_t, std::string> cases[] = {
      {0x563412, "#123456"},   {0x000000, "#000000"},    {0x8000000F, "#f0f0f0"}, {0xFF000005, "#ffffff"},
      {0x80000008, "#000000"}, {0x8000000D, "#0078d7"},  {0x800000FF, "#ffffff"}, {kColorNone, "#ffffff"}};
  for (const auto& [color, html] : cases) EXPECT_EQ(HtmlColor(color), html) << std::hex << color;
}

// ---- documents and files ----

PreparedPagesBuilder TwoPages() {
  // Each page has a band at 40 with a "Page i" memo and a memo linking to page 2 with "@2", so
  // page anchors and inter-page links can be checked in every file layout.
  PreparedPagesBuilder b;
  for (int i = 1; i <= 2; ++i) {
    b.Page();
    b.Band<TfrxMasterData>(40, 100);
    Text(b, 0, 0, 200, 20, "Page " + std::to_string(i));
    Text(b, 0, 30, 200, 20, "to 2").URL = "@2";
  }
  return b;
}

TEST(HtmlExportFiles, OneDocumentWithPageBreaksAndAnchors) {
  const Output out = Export(TwoPages().Finish());
  EXPECT_EQ(out.written, std::vector<std::string>{"out/report.html"});
  const std::string& html = out.files.at("out/report.html");
  // rfind with a start position of 0 only matches at the beginning, so this checks that the
  // document starts with the doctype and the head.
  EXPECT_EQ(html.rfind("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\r\n<html><head>", 0), 0u);
  EXPECT_NE(html.find("<title>report</title>"), std::string::npos);
  EXPECT_NE(html.find("<a name=\"PageN1\"></a>"), std::string::npos);
  // In one document, each later page closes the previous table, adds its anchor and opens a table
  // with the page_break class. The width of 200 comes from the widest memo.
  EXPECT_NE(html.find("</table>\r\n<a name=\"PageN2\"></a>\r\n<table width=\"200\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\" class=\"page_break\">"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("href=\"#PageN2\""), std::string::npos);
  // "Page 2" appears once, which shows the second page is written a single time, not repeated in
  // each table.
  EXPECT_EQ(Count(html, "Page 2"), 1u);
  ExpectBalanced(html);
}

// Multipage puts numbered page files in the "<name>.files/" folder. The navigator file and the
// frameset, which takes the original file name, are written only when Navigator is on, and only
// after all pages.
TEST(HtmlExportFiles, MultipageWritesOneFilePerPageAndNavigatorOnlyWhenAsked) {
  for (bool navigator : {false, true}) {
    const Output out = Export(TwoPages().Finish(), [&](TfrxHTMLExport& f) {
      f.Multipage = true;
      f.Navigator = navigator;
    });
    std::vector<std::string> expected{"out/report.files/1.html", "out/report.files/2.html"};
    if (navigator) expected.insert(expected.end(), {"out/report.files/nav.html", "out/report.html"});
    EXPECT_EQ(out.written, expected);
    const std::string& page2 = out.files.at("out/report.files/2.html");
    // In multipage mode "@2" becomes a link to the sibling file 2.html, not to an in-document
    // anchor.
    EXPECT_NE(page2.find("<a href=\"2.html\">to 2</a>"), std::string::npos) << page2;
    EXPECT_EQ(page2.find("Page 1"), std::string::npos);
    ExpectBalanced(page2);
    if (!navigator) continue;
    const std::string& frames = out.files.at("out/report.html");
    // Frame sources are relative to the folder of report.html, so they include the report.files/
    // folder.
    EXPECT_NE(frames.find("<frame name=\"topFrame\" src=\"report.files/nav.html\" noresize scrolling=\"no\">"),
              std::string::npos);
    EXPECT_NE(frames.find("<frame name=\"mainFrame\" src=\"report.files/1.html\">"), std::string::npos);
    const std::string& nav = out.files.at("out/report.files/nav.html");
    // The navigator script is given the page count, which is 2 here.
    EXPECT_NE(nav.find("var frPgCnt = 2;"), std::string::npos);
    ExpectBalanced(nav);
  }
}

TEST(HtmlExportFiles, SameFolderPrefixes) {
  const Output out = Export(TwoPages().Finish(), [](TfrxHTMLExport& f) {
    // PicsInSameFolder drops the side folder and prefixes every page and navigator file with
    // "report.". Links then use that prefix, as in "report.2.html".
    f.Multipage = f.Navigator = f.PicsInSameFolder = true;
  });
  EXPECT_EQ(out.written, (std::vector<std::string>{"out/report.1.html", "out/report.2.html", "out/report.nav.html",
                                                   "out/report.html"}));
  EXPECT_NE(out.files.at("out/report.1.html").find("<a href=\"report.2.html\">"), std::string::npos);
  EXPECT_NE(out.files.at("out/report.html").find("src=\"report.1.html\""), std::string::npos);
}

// Server mode writes bare fragments with no html, head, body, title or doctype. The toolbar
// callback runs once per page with the page number, the total and the multipage flag. The
// navigator flag is off here, so no " n" is recorded.
TEST(HtmlExportFiles, ServerModeWritesFragmentWithToolbar) {
  std::vector<std::string> calls;
  const Output out = Export(TwoPages().Finish(), [&](TfrxHTMLExport& f) {
    f.Server = true;
    f.Multipage = true;
    f.Print = true;
    f.OnGetToolbarTemplate = [&](int page, int total, bool multipage, bool navigator, std::string& t) {
      calls.push_back(std::to_string(page) + "/" + std::to_string(total) + (multipage ? " m" : "") + (navigator ? " n" : ""));
      t = "<div class=\"toolbar\">" + std::to_string(page) + "</div>";
    };
  });
  EXPECT_EQ(calls, (std::vector<std::string>{"1/2 m", "2/2 m"}));
  const std::string& page = out.files.at("out/report.files/2.html");
  for (const char* absent : {"<html", "<head", "<body", "<title", "<!DOCTYPE"})
    EXPECT_EQ(page.find(absent), std::string::npos) << absent;
  // Each fragment starts with the print script, because Print is on, then the host's toolbar, then
  // the style block.
  EXPECT_EQ(page.rfind("<script language=\"javascript\" type=\"text/javascript\"> print();</script>\r\n"
                       "<div class=\"toolbar\">2</div>\r\n<style type=\"text/css\"><!-- ",
                       0),
            0u)
      << page;
  ExpectBalanced(page);
}

// Once a Stream is given, the whole document goes to it even with Multipage and Navigator set. The
// transport receives no files, Files stays empty, and no <img> is emitted for the picture.
TEST(HtmlExportFiles, StreamGetsTheDocumentAndNothingElseIsWritten) {
  PreparedPagesBuilder b = TwoPages();
  b.View<TfrxPictureView>(0, 60, 40, 30).Picture = EncodePng(Image(4, 4, 0xFF3366CCu));
  std::ostringstream stream;
  const Output out = Export(b.Finish(), [&](TfrxHTMLExport& f) {
    f.Stream = &stream;
    f.Multipage = f.Navigator = true;
  });
  EXPECT_TRUE(out.files.empty());
  EXPECT_TRUE(out.written.empty());
  EXPECT_NE(stream.str().find("Page 2"), std::string::npos);
  EXPECT_EQ(stream.str().find("<img"), std::string::npos);
  ExpectBalanced(stream.str());
}

// A non-empty report name becomes the title, escaped for HTML. An empty name falls back to the
// report file name without folder or extension, so "/srv/reports/sales.fr3" gives "sales".
TEST(HtmlExportFiles, TitleFromReportNameElseFileName) {
  TfrxReport report;
  report.FileName = "/srv/reports/sales.fr3";
  report.EngineOptions.SilentMode = true;
  auto title = [&](const std::string& name) {
    report.ReportOptions.Name = name;
    return Export(TwoPages().Finish(), [&](TfrxHTMLExport& f) { f.Report = &report; }).files.at("out/report.html");
  };
  EXPECT_NE(title("Sales <2020>").find("<title>Sales &lt;2020&gt;</title>"), std::string::npos);
  EXPECT_NE(title("").find("<title>sales</title>"), std::string::npos);
}

// The refuse set makes the transport fail for that name. The failure is recorded as "cannot create
// <name>", and export goes on, so page 2 is still stored.
TEST(HtmlExportFiles, FailedFileIsReportedAndTheRestWritten) {
  MemoryTransport transport;
  transport.refuse.insert("out/report.files/1.html");
  TfrxHTMLExport filter;
  filter.SetIOTransport(&transport);
  filter.FileName = "out/report.html";
  filter.Multipage = true;
  ExportPages(TwoPages().Finish(), filter);
  EXPECT_EQ(filter.Errors, std::vector<std::string>{"cannot create out/report.files/1.html"});
  EXPECT_EQ(transport.files.count("out/report.files/2.html"), 1u);
}

// A picture that cannot be stored fails the document it belongs to, reported once whether the
// errors are collected or raised.
TEST(HtmlExportFiles, FailedPictureIsReportedOnce) {
  // The picture file is refused in both passes. With SilentMode off, ExportPages throws
  // ReportError. In both passes the filter holds exactly one error, and none is copied into the
  // report's own error list.
  PreparedPagesBuilder b = OnePage();
  b.View<TfrxPictureView>(0, 0, 40, 30).Picture = EncodePng(Image(4, 4, 0xFF3366CCu));
  const TfrxPreparedPages pages = b.Finish();
  for (const bool raised : {false, true}) {
    MemoryTransport transport;
    transport.refuse.insert("out/report.files/img0.png");
    TfrxReport report;
    report.EngineOptions.SilentMode = !raised;
    TfrxHTMLExport filter;
    filter.SetIOTransport(&transport);
    filter.FileName = "out/report.html";
    filter.Report = &report;
    if (raised) {
      EXPECT_THROW(ExportPages(pages, filter), ReportError);
    } else {
      ExportPages(pages, filter);
    }
    EXPECT_EQ(filter.Errors, std::vector<std::string>{"cannot create out/report.files/img0.png"}) << raised;
    EXPECT_TRUE(report.Errors.empty());
  }
}

// A transport that keeps everything in one container gets no side folder.
TEST(HtmlExportFiles, OneContainerKeepsPicturesNextToTheDocument) {
  // Forwards streams to an in-memory transport but reports a single container. The picture is then
  // named with the document prefix ("report.img0.png") instead of going into a report.files/
  // folder, in both the file list and the link.
  struct Archive : TfrxIOTransport {
    TfrxMemoryTransport inner;
    std::ostream* GetStream(const std::string& name) override { return inner.GetStream(name); }
    void FreeStream(std::ostream* stream) override { inner.FreeStream(stream); }
    bool AllInOneContainer() const override { return true; }
  } archive;
  PreparedPagesBuilder b = OnePage();
  b.View<TfrxPictureView>(0, 0, 40, 30).Picture = EncodePng(Image(4, 4, 0xFF3366CCu));
  TfrxHTMLExport filter;
  filter.SetIOTransport(&archive);
  filter.FileName = "out/report.html";
  ExportPages(b.Finish(), filter);
  EXPECT_EQ(filter.Files, (std::vector<std::string>{"out/report.html", "out/report.img0.png"}));
  EXPECT_NE(archive.inner.files.at("out/report.html").find("<img src=\"report.img0.png\""), std::string::npos);
}

// In server mode a picture link starts at the folder of the result file, wherever the picture
// went below it.
TEST(HtmlExportPictures, ServerLinksReachThePictureFromAboveTheResultFolder) {
  // Server mode with AbsLinks prefixes each picture link with the name of the folder that holds
  // the result file, "sid" for "/htdocs/sid/index.html". Multipage does not change the link. All
  // files are concatenated because the <img> may sit in a page file.
  struct Case {
    bool same_folder, multipage;
    std::string link;
  };
  for (const Case& c : {Case{true, false, "sid/index.img0.png"}, Case{false, false, "sid/index.files/img0.png"},
                        Case{false, true, "sid/index.files/img0.png"}, Case{true, true, "sid/index.img0.png"}}) {
    PreparedPagesBuilder b = OnePage();
    b.View<TfrxPictureView>(0, 0, 40, 30).Picture = EncodePng(Image(4, 4, 0xFF3366CCu));
    MemoryTransport transport;
    TfrxHTMLExport filter;
    filter.SetIOTransport(&transport);
    filter.FileName = "/htdocs/sid/index.html";
    filter.Server = filter.AbsLinks = true;
    filter.PicsInSameFolder = c.same_folder;
    filter.Multipage = c.multipage;
    ExportPages(b.Finish(), filter);
    std::string all;
    for (const auto& [name, text] : transport.files) all += text;
    EXPECT_NE(all.find("<img src=\"" + c.link + "\""), std::string::npos) << c.same_folder << c.multipage << all;
  }
}

// With neither FileName nor Stream set, ExportPages returns false.
TEST(HtmlExportFiles, NoFileNameNoStreamRefusesToStart) {
  TfrxHTMLExport filter;
  EXPECT_FALSE(ExportPages(TwoPages().Finish(), filter));
}

// ---- pictures ----

TEST(HtmlExportPictures, WrittenOnceAndLinked) {
  // Identical PNG bytes are stored once as img0 and linked twice, and a different image gets img1.
  // Files are listed with the document first, then pictures in order of first use.
  PreparedPagesBuilder b = OnePage();
  const std::string png = EncodePng(Image(4, 4, 0xFF3366CCu));
  b.View<TfrxPictureView>(0, 0, 40, 30).Picture = png;
  b.View<TfrxPictureView>(50, 0, 40, 30).Picture = png;
  b.View<TfrxPictureView>(100, 0, 40, 30).Picture = EncodePng(Image(4, 4, 0xFF00FF00u));
  const Output out = Export(b.Finish());
  EXPECT_EQ(out.written, (std::vector<std::string>{"out/report.html", "out/report.files/img0.png",
                                                   "out/report.files/img1.png"}));
  const std::string& html = out.files.at("out/report.html");
  EXPECT_EQ(Count(html, "<img src=\"report.files/img0.png\" width=\"40\" height=\"30\" alt=\"\">"), 2u) << html;
  EXPECT_EQ(Count(html, "<img src=\"report.files/img1.png\""), 1u);
  // A PNG file begins with one non-ASCII byte followed by "PNG", so the signature is checked from
  // offset 1.
  EXPECT_EQ(out.files.at("out/report.files/img0.png").substr(1, 3), "PNG");
}

// Each page file has a grid of its own; a picture repeated on another page is still written once,
// and a different picture on the next page gets its own file.
TEST(HtmlExportPictures, MultipageWritesEachDistinctPictureOnce) {
  // The colours run A, A, B over three pages. img0 is written right after page 1, page 2 reuses it
  // without writing again, and img1 follows page 3. Page files link to pictures by bare name
  // because they share the folder.
  PreparedPagesBuilder b;
  for (uint32_t colour : {0xFF3366CCu, 0xFF3366CCu, 0xFF00FF00u}) {
    b.Page();
    b.Band<TfrxMasterData>(0, 100);
    b.View<TfrxPictureView>(0, 0, 40, 30).Picture = EncodePng(Image(4, 4, colour));
  }
  const Output out = Export(b.Finish(), [](TfrxHTMLExport& f) { f.Multipage = true; });
  EXPECT_EQ(out.written, (std::vector<std::string>{"out/report.files/1.html", "out/report.files/img0.png",
                                                   "out/report.files/2.html", "out/report.files/3.html",
                                                   "out/report.files/img1.png"}));
  EXPECT_NE(out.files.at("out/report.files/2.html").find("<img src=\"img0.png\""), std::string::npos);
  EXPECT_NE(out.files.at("out/report.files/3.html").find("<img src=\"img1.png\""), std::string::npos);
}

TEST(HtmlExportPictures, EachTypeHasItsExtensionAndSignature) {
  struct Case {
    TfrxHTMLPictureType type;
    const char* file;
    size_t at;
    std::string signature;
  };
  // PictureType chooses both the encoding and the extension. Each case checks the known signature
  // at its offset, 40 for EMF and 1 for PNG. Each run is a fresh export, so the index stays 0.
  for (const Case& c : {Case{TfrxHTMLPictureType::gpPNG, "img0.png", 1, "PNG"},
                        Case{TfrxHTMLPictureType::gpBMP, "img0.bmp", 0, "BM"},
                        Case{TfrxHTMLPictureType::gpJPG, "img0.jpg", 0, "\xFF\xD8\xFF"},
                        Case{TfrxHTMLPictureType::gpGIF, "img0.gif", 0, "GIF89a"},
                        Case{TfrxHTMLPictureType::gpEMF, "img0.emf", 40, " EMF"},
                        Case{TfrxHTMLPictureType::gpWMF, "img0.wmf", 0, "\xD7\xCD\xC6\x9A"}}) {
    PreparedPagesBuilder b = OnePage();
    b.View<TfrxPictureView>(0, 0, 40, 30).Picture = EncodePng(Image(4, 4, 0xFF3366CCu));
    const Output out = Export(b.Finish(), [&](TfrxHTMLExport& f) { f.PictureType = c.type; });
    const std::string name = std::string("out/report.files/") + c.file;
    ASSERT_EQ(out.files.count(name), 1u) << name;
    EXPECT_EQ(out.files.at(name).substr(c.at, c.signature.size()), c.signature) << name;
    EXPECT_NE(out.files.at("out/report.html").find(std::string("src=\"report.files/") + c.file + "\""), std::string::npos);
  }
}

TEST(HtmlExportPictures, PageBackgroundBecomesTheBodyBackgroundWhenAsked) {
  for (bool wanted : {false, true}) {
    PreparedPagesBuilder b;
    // The background picture is added to the page itself, not to a band, and is named
    // "_pagebackground". With Background on, it becomes backgrnd.png and the body's background
    // attribute; with it off, neither appears.
    TfrxReportPage& page = b.Page();
    auto* background = page.Add<TfrxPictureView>();
    background->Name = "_pagebackground";
    background->Width = 60;
    background->Height = 40;
    background->Picture = EncodePng(Image(4, 4, 0xFFEEDDCCu));
    b.Band<TfrxMasterData>(0, 100);
    Text(b, 0, 0, 50, 20, "over the background");
    const Output out = Export(b.Finish(), [&](TfrxHTMLExport& f) { f.Background = wanted; });
    const std::string& html = out.files.at("out/report.html");
    EXPECT_EQ(html.find("<body background=\"report.files/backgrnd.png\" bgcolor=\"#FFFFFF\" text=\"#000000\">") !=
                  std::string::npos,
              wanted)
        << html;
    EXPECT_EQ(out.files.count("out/report.files/backgrnd.png"), wanted ? 1u : 0u);
  }
}

TEST(HtmlExportPictures, HostStoresPicturesThroughOnExportImage) {
  PreparedPagesBuilder b = OnePage();
  b.View<TfrxPictureView>(0, 0, 40, 30).Picture = EncodePng(Image(4, 4, 0xFF3366CCu));
  int calls = 0;
  const Output out = Export(b.Finish(), [&](TfrxHTMLExport& f) {
    // With OnExportImage set, the host returns the link and no picture file is written. The image
    // passed in is 40 wide, the view's size rather than the 4-pixel source, and "&" in the link is
    // escaped as "&amp;".
    f.OnExportImage = [&](const Image& picture, TfrxHTMLPictureType, std::string& link) {
      ++calls;
      link = "pic?id=1&w=" + std::to_string(picture.width);
    };
  });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(out.written, std::vector<std::string>{"out/report.html"});
  EXPECT_NE(out.files.at("out/report.html").find("<img src=\"pic?id=1&amp;w=40\""), std::string::npos);
}

// In server mode without AbsLinks, the picture still sits beside the result file. Its link is
// prefixed with the holding folder's name, "sid_f1/result.img0.png".
TEST(HtmlExportPictures, ServerLinksNameTheFolderThatHoldsThem) {
  PreparedPagesBuilder b = OnePage();
  b.View<TfrxPictureView>(0, 0, 40, 30).Picture = EncodePng(Image(4, 4, 0xFF3366CCu));
  const Output out = Export(b.Finish(), [&](TfrxHTMLExport& f) {
    f.FileName = "root/sid_f1/result.html";
    f.Server = f.PicsInSameFolder = true;
  });
  EXPECT_EQ(out.files.count("root/sid_f1/result.img0.png"), 1u);
  EXPECT_NE(out.files.at("root/sid_f1/result.html").find("<img src=\"sid_f1/result.img0.png\""), std::string::npos);
}

// ---- styles ----

TEST(HtmlStyleRule, StyledMemo) {
  TfrxIEMStyle s;
  s.Font.Name = "Arial";
  s.Font.Size = 10;
  // Colours use low-byte red, so 0x0000FF is written as #ff0000, and 0xFF0000 on the bottom line
  // below comes out as #0000ff.
  s.Font.Color = 0x0000FF;  // red
  s.Font.Style = fsBold | fsUnderline | fsStrikeOut;
  s.Color = 0x00FFFF;  // yellow
  s.FrameTyp = ftLeft | ftBottom;
  s.LeftLine.Width = 0.5;
  s.BottomLine = {0xFF0000, TfrxFrameStyle::fsDouble, 1};
  s.HAlign = TfrxHAlign::haBlock;
  s.VAlign = TfrxVAlign::vaBottom;
  s.GapX = 3;
  s.GapY = 2;
  s.ParagraphGap = 1.5;
  // Sides outside FrameTyp get width 0. The 0.5 left line comes out as 1px and the width-1 double
  // bottom line as 3px. ParagraphGap becomes text-indent, GapX pads left and right, and GapY pads
  // only the bottom.
  EXPECT_EQ(HtmlStyleRule(s, 7),
            ".s7 { font-family: Arial;\r\n font-size: 13px;\r\n color: #ff0000; font-weight: bold; font-style: normal;"
            " text-decoration: underline line-through; background-color: #ffff00;  text-indent: 1.50px;"
            " border-left-color:#000000; border-left-style: solid; border-left-width: 1px;"
            " border-right-width: 0px; border-top-width: 0px;"
            " border-bottom-color:#0000ff; border-bottom-style: double; border-bottom-width: 3px;"
            " text-align: Justify; vertical-align: Bottom; padding-bottom: 2px; padding-left: 3px; padding-right: 3px;}");
  TfrxIEMStyle plain;
  // A default style has no font-weight and a transparent background, and it aligns Left and Top.
  EXPECT_EQ(HtmlStyleRule(plain, 0),
            ".s0 { font-family: Arial;\r\n font-size: 13px;\r\n color: #000000; font-style: normal; background-color: "
            "transparent; text-align: Left; vertical-align: Top;}");
}

// Memos that differ only in boldness get separate rules s0 and s1. The sheet opens with the
// page_break rule and closes with the P margin rule. With ExportStyles off, there is no style
// block and no class attributes.
TEST(HtmlExportStyles, SheetHasOneRulePerStyleAndCellsUseThem) {
  PreparedPagesBuilder b = OnePage();
  Text(b, 0, 0, 50, 20, "plain");
  Text(b, 0, 20, 50, 20, "bold").Font.Style = fsBold;
  const std::string html = Export(b.Finish()).files.at("out/report.html");
  EXPECT_NE(html.find("<style type=\"text/css\"><!-- \r\n.page_break {page-break-before: always;}\r\n.s0 {"),
            std::string::npos);
  EXPECT_NE(html.find(".s1 { font-family: Arial;\r\n font-size: 13px;\r\n color: #000000; font-weight: bold;"),
            std::string::npos);
  EXPECT_NE(html.find("P {margin: 0;}\r\n--></style>"), std::string::npos);
  EXPECT_NE(html.find("<td class=\"s1\">bold</td>"), std::string::npos);
  const std::string bare = Export(TwoPages().Finish(), [](TfrxHTMLExport& f) { f.ExportStyles = false; }).files.at("out/report.html");
  EXPECT_EQ(bare.find("class=\"s"), std::string::npos);
  EXPECT_EQ(bare.find("<style"), std::string::npos);
}

// ---- outline and navigator ----

TEST(HtmlExportOutline, AskedForWithoutEntriesStillFramesTheReport) {
  // Asking for an outline with no entries still writes an empty list and wraps the report in the
  // blockReport table.
  const std::string html = Export(TwoPages().Finish(), [](TfrxHTMLExport& f) { f.Outline = true; }).files.at("out/report.html");
  EXPECT_NE(html.find("<ul class=\"outlineCSS\"></ul>"), std::string::npos) << html;
  EXPECT_NE(html.find("<table class = \"blockReport\">"), std::string::npos);
  ExpectBalanced(html);
}

TEST(HtmlExportOutline, TreeLinksToRowsOfItsPages) {
  TfrxPreparedPages pages = TwoPages().Finish();
  // In the expected tree, "Details" nests inside "Intro & more". Its id lands on the page 2 row
  // holding "Page 2", which starts at 40. Entry text is escaped in both href and id.
  pages.Outline = {{"Intro & more", 0, 0, 0}, {"Details", 1, 40, 1}};
  const std::string html = Export(pages, [](TfrxHTMLExport& f) { f.Outline = true; }).files.at("out/report.html");
  EXPECT_NE(html.find("<ul class=\"outlineCSS\"><li><a class = \"outlineNode\" href=\"#Intro &amp; more\">Intro &amp; "
                      "more</a><ul><li><a class = \"outlineNode\" href=\"#Details\">Details</a></li></ul></li></ul>"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("<tr id=\"Intro &amp; more\""), std::string::npos);
  EXPECT_NE(html.find("<tr id=\"Details\" style=\"height:19px\"><td class=\"s0\">Page 2</td>"), std::string::npos);
  ExpectBalanced(html);
}

TEST(HtmlExportNavigator, TemplatesFromTheHost) {
  std::string nav_args, main_args;
  TfrxReport report;
  report.FileName = "/srv/reports/sub dir/Продажи.fr3";
  report.EngineOptions.SilentMode = true;
  // The navigator template receives the report file name relative to ReportPath, with every byte
  // outside letters and digits percent-encoded, including space, "/", "." and each byte of the
  // non-ASCII name. It also gets both flags as 0, the prefix "report." and the page total.
  const Output out = Export(TwoPages().Finish(), [&](TfrxHTMLExport& f) {
    f.Report = &report;
    f.ReportPath = "/srv/reports/";
    f.Navigator = f.UseTemplates = true;
    f.OnGetNavTemplate = [&](const std::string& name, bool multipage, bool same, const std::string& prefix, int total,
                             std::string& t) {
      nav_args = name + "|" + std::to_string(multipage) + std::to_string(same) + "|" + prefix + "|" + std::to_string(total);
      t = "NAV";
    };
    f.OnGetMainTemplate = [&](const std::string& title, const std::string& folder, bool multipage, bool navigator,
                              std::string& t) {
      // The main template receives the file-name stem as title, because the report name is empty,
      // along with the side folder and flags multipage 0 and navigator 1. Template text is written
      // as returned, and the pages go first to main.html.
      main_args = title + "|" + folder + "|" + std::to_string(multipage) + std::to_string(navigator);
      t = "MAIN";
    };
  });
  EXPECT_EQ(nav_args, "sub%20dir%2F%D0%9F%D1%80%D0%BE%D0%B4%D0%B0%D0%B6%D0%B8%2Efr3|00|report.|2");
  EXPECT_EQ(main_args, "Продажи|report.files/|01");
  EXPECT_EQ(out.files.at("out/report.files/nav.html"), "NAV");
  EXPECT_EQ(out.files.at("out/report.html"), "MAIN");
  EXPECT_EQ(out.written.front(), "out/report.files/main.html");
}

}  // namespace
}  // namespace rs::engine
