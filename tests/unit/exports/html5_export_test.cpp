// The layered HTML export on pages made in code: shared classes, element order, files of each
// mode, links, escaping, frames and the objects that become pictures.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <unistd.h>

#include "engine/export/prepared_pages_builder.h"
#include "engine/model/memo_view.h"
#include "engine/model/report.h"
#include "engine/model/views.h"
#include "engine/report_error.h"
#include "platform/text/base64.h"
#include "exports/html5/html5_div_export.h"
#include "platform/image/encoders.h"
#include "platform/image/picture_decoder.h"

namespace rs::engine {
namespace {

namespace fs = std::filesystem;

// Counts matches of `what`, overlapping ones included, because each search restarts one character
// after the previous match rather than after its end; for example "aa" in "aaa" counts 2.
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) ++n;
  return n;
}

// Points the filter at an in-memory stream, runs the export and returns all the text written.
// Success and an empty error list are checked as non-fatal expectations, so a failed export still
// returns whatever text was written. The message after `<<` is built only when the expectation
// fails, which is when Errors has at least one entry, so `front()` is never called on an empty
// list.
std::string Export(const TfrxPreparedPages& pages, TfrxHTMLDivExport& filter) {
  std::ostringstream out;
  filter.Stream = &out;
  EXPECT_TRUE(ExportPages(pages, filter));
  EXPECT_TRUE(filter.Errors.empty()) << filter.Errors.front();
  return out.str();
}

// Uses a filter with default settings. Tests that need other options build their own filter and
// call Export directly.
std::string ExportHtml5(const TfrxPreparedPages& pages) {
  TfrxHTML5DivExport filter;
  return Export(pages, filter);
}

// Adds a 120 by 20 memo to the current band, at a position relative to that band, and returns it
// so the caller can set more properties before Finish.
TfrxMemoView& Memo(PreparedPagesBuilder& b, double left, double top, const std::string& text) {
  auto& memo = b.View<TfrxMemoView>(left, top, 120, 20);
  memo.Text = text;
  return memo;
}

// `count` pages, each with one memo "P0", "P1", ...
TfrxPreparedPages MemoPages(int count) {
  PreparedPagesBuilder b;
  for (int i = 0; i < count; ++i) {
    // Each page gets its own master data band at top 40, so every memo lands at the same place on
    // its page.
    b.Page();
    b.Band<TfrxMasterData>(40, 100);
    Memo(b, 0, 0, "P" + std::to_string(i));
  }
  return b.Finish();
}

// Reads the whole file as raw bytes. A file that cannot be opened reads as an empty string, so a
// comparison with "" cannot tell a missing file from an empty one.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Scratch folder that is created on construction and removed with everything in it on destruction.
// The name depends only on the process id, so every TempDir in the process shares one path; each
// test keeps at most one alive.
struct TempDir {
  fs::path path = fs::temp_directory_path() / ("html5_test_" + std::to_string(getpid()));
  TempDir() { fs::create_directories(path); }
  ~TempDir() { fs::remove_all(path); }
};

TEST(Html5Export, DocumentFrameAndPageContainer) {
  PreparedPagesBuilder b;
  b.Page();
  b.Band<TfrxMasterData>(40, 30);
  Memo(b, 0, 0, "Hello");
  const std::string html = ExportHtml5(b.Finish());
  // Every line in the document ends with CRLF, so these prefixes include "\r\n".
  EXPECT_TRUE(html.starts_with("<!doctype html>\r\n<html>\r\n<head>\r\n<title>"));
  EXPECT_NE(html.find("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"), std::string::npos);
  EXPECT_NE(html.find("<div id=\"page1\" class=\"page\" style=\"position:relative;width:794px;height:1123px\">"),
            std::string::npos);
  EXPECT_NE(html.find(">Hello</div>"), std::string::npos);
  // The style sheet follows the content and carries the base rules and the page look.
  const size_t style = html.find("<style>");
  ASSERT_NE(style, std::string::npos);
  // The sheet is found after "Hello", so it is written after the page content and not in the head.
  EXPECT_GT(style, html.find("Hello"));
  EXPECT_NE(html.find("div, img, table{position:absolute;}", style), std::string::npos);
  EXPECT_NE(html.find(".page{border:1mm solid orange;margin:5mm;background:white;box-shadow:3mm 3mm 3mm gray;", style), std::string::npos);
  // The document closes with the style sheet directly before `</body>`.
  EXPECT_TRUE(html.ends_with("</style>\r\n</body>\r\n</html>\r\n"));
}

// Two memos with the same formatting must get one generated "sN" class whose rule appears once.
// The bold memo must get a different class.
TEST(Html5Export, IdenticalFormattingSharesOneClass) {
  PreparedPagesBuilder b;
  b.Page();
  b.Band<TfrxMasterData>(40, 100);
  Memo(b, 0, 0, "One");
  Memo(b, 0, 30, "Two");
  Memo(b, 0, 60, "Three").Font.Style = fsBold;
  const std::string html = ExportHtml5(b.Finish());
  std::smatch m;
  // Captures the class of "One". `[^>]*` allows the style attribute to sit between the class and
  // the text.
  ASSERT_TRUE(std::regex_search(html, m, std::regex("class=\"(s\\d+)\"[^>]*>One<")));
  const std::string shared = m[1];
  // The class attribute comes before the style attribute that holds the position.
  EXPECT_NE(html.find("class=\"" + shared + "\" style=\"left:"), std::string::npos);
  EXPECT_TRUE(std::regex_search(html, std::regex("class=\"" + shared + "\"[^>]*>Two<")));
  EXPECT_FALSE(std::regex_search(html, std::regex("class=\"" + shared + "\"[^>]*>Three<")));
  // The leading dot and the brace match only a rule definition, so the shared class is defined
  // exactly once.
  EXPECT_EQ(Count(html, "." + shared + "{"), 1u);
  EXPECT_NE(html.find("font:bold 10pt Arial;"), std::string::npos);
}

TEST(Html5Export, TextDecorationNamesEachLine) {
  struct Case {
    int style;
    const char* decoration;  // nullptr: no text-decoration at all
  } cases[] = {
      {0, nullptr},
      {fsUnderline, "text-decoration:underline ;"},
      {fsStrikeOut, "text-decoration:line-through;"},
      {fsUnderline | fsStrikeOut, "text-decoration:underline line-through;"},
  };
  // A fresh report per case, so each memo's class rule can be looked up on its own.
  for (const Case& c : cases) {
    PreparedPagesBuilder b;
    b.Page();
    b.Band<TfrxMasterData>(40, 100);
    Memo(b, 0, 0, "Decorated").Font.Style = c.style;
    const std::string html = ExportHtml5(b.Finish());
    std::smatch m;
    ASSERT_TRUE(std::regex_search(html, m, std::regex("class=\"(s\\d+)\"[^>]*>Decorated<"))) << html;
    // Reusing `m` works because `m[1].str()` is evaluated to build the pattern before regex_search
    // overwrites `m`. The second search captures the body of that class's rule.
    ASSERT_TRUE(std::regex_search(html, m, std::regex("\\." + m[1].str() + "\\{([^}]*)\\}"))) << html;
    const std::string rule = m[1];
    // The underline-only expectation keeps the space before the semicolon, so it must match that
    // exact text. A case without decoration asserts that the rule has no text-decoration property.
    if (c.decoration) EXPECT_NE(rule.find(c.decoration), std::string::npos) << c.style << ": " << rule;
    else EXPECT_EQ(rule.find("text-decoration"), std::string::npos) << rule;
  }
}

TEST(Html5Export, TextBoxLessItsGapsAndPaddings) {
  PreparedPagesBuilder b;
  b.Page();
  b.Band<TfrxMasterData>(40, 100);
  // The memo is offset 0.4 inside a band whose left edge is 37.8.
  auto& memo = Memo(b, 0.4, 0, "Gap");  // band left 37.8: absolute left 38.2
  memo.GapX = 3;
  memo.GapY = 2;
  memo.HAlign = TfrxHAlign::haBlock;
  const std::string html = ExportHtml5(b.Finish());
  // 120 wide less twice the horizontal gap, 20 high less the vertical gap once (top alignment).
  EXPECT_NE(html.find("style=\"left:38px;top:40px;width:114px;height:18px;\">Gap</div>"), std::string::npos) << html;
  // haBlock is written as justify.
  EXPECT_NE(html.find("text-align:justify;"), std::string::npos);
  // The gaps taken off the box size come back as padding, so the text stays at the same place.
  EXPECT_NE(html.find("padding-top:2px;padding-left:3px;padding-right:3px;"), std::string::npos);
}

TEST(Html5Export, VerticalAlignmentUsesATableCell) {
  PreparedPagesBuilder b;
  b.Page();
  b.Band<TfrxMasterData>(40, 100);
  Memo(b, 0, 0, "Middle").VAlign = TfrxVAlign::vaCenter;
  const std::string html = ExportHtml5(b.Finish());
  // vaCenter wraps the text in a one-cell table, and the class carries vertical-align:middle for
  // it.
  EXPECT_NE(html.find("<table><tr><td>Middle</td></tr></table></div>"), std::string::npos);
  EXPECT_NE(html.find("vertical-align:middle;"), std::string::npos);
}

TEST(Html5Export, ReportTextIsEscapedEverywhere) {
  PreparedPagesBuilder b;
  b.Page();
  b.Band<TfrxMasterData>(40, 100);
  // The text, hint and URL each hold markup or quotes that must come out as entities in their own
  // context.
  auto& memo = Memo(b, 0, 0, "<script>alert(1)</script> & more");
  memo.ShowHint = true;
  memo.Hint = "\"><script>x</script>";
  memo.URL = "http://x/?a=1&b=\"2\"";
  auto& link = Memo(b, 0, 30, "Link");
  link.Hyperlink.Kind = TfrxHyperlinkKind::hkURL;
  link.Hyperlink.Value = "http://y/\"onclick=\"z";
  auto& bad = Memo(b, 0, 60, "Bad");
  bad.URL = "javascript:alert(1)";
  TfrxPreparedPages pages = b.Finish();
  // Anchor added after Finish, with a quote and angle brackets in its name, on page index 0 at top
  // 10. It becomes a zero-size marker div whose id is escaped.
  pages.Anchors.push_back({"a\"b<c>", 0, 10});
  TfrxHTML5DivExport filter;
  // The title also goes through escaping.
  filter.Title = "Sales <2020> & \"more\"";
  const std::string html = Export(pages, filter);
  // No "<script>" survives as markup anywhere in the output.
  EXPECT_EQ(html.find("<script>"), std::string::npos) << html;
  EXPECT_NE(html.find("&lt;script&gt;alert(1)&lt;/script&gt; &amp; more"), std::string::npos);
  EXPECT_NE(html.find("title=\"&quot;&gt;&lt;script&gt;x&lt;/script&gt;\""), std::string::npos);
  EXPECT_NE(html.find("href=\"http://x/?a=1&amp;b=&quot;2&quot;\""), std::string::npos);
  EXPECT_NE(html.find("<a href=\"http://y/&quot;onclick=&quot;z\" target=\"_blank\">Link</a>"), std::string::npos);
  EXPECT_NE(html.find("<title>Sales &lt;2020&gt; &amp; &quot;more&quot;</title>"), std::string::npos);
  EXPECT_NE(html.find("<div id=\"a&quot;b&lt;c&gt;\" style=\"left:0;top:10px;width:0;height:0;\"></div>"),
            std::string::npos);
  // The "Bad" memo's URL uses the javascript scheme. The text must be absent from the whole
  // output, not just escaped.
  EXPECT_EQ(html.find("javascript:"), std::string::npos);
}

TEST(Html5Export, AllowedTagsAreRestoredAndFontKeepsOnlyItsLook) {
  PreparedPagesBuilder b;
  b.Page();
  b.Band<TfrxMasterData>(40, 100);
  // The text mixes tags that are restored, a font tag with one attribute that is kept and one that
  // is dropped, and an img tag that is not restored.
  auto& memo = Memo(b, 0, 0, "<b>bold</b> <font color=\"red\" onmouseover=\"x()\">red</font> <img src=x>");
  memo.AllowHTMLTags = true;
  const std::string html = ExportHtml5(b.Finish());
  // `<b>` and `<font color>` come back as markup and onmouseover is dropped. `<img>` stays escaped
  // text.
  EXPECT_NE(html.find("<b>bold</b> <font color=\"red\">red</font> &lt;img src=x&gt;"), std::string::npos) << html;
}

TEST(Html5Export, AnchorLinks) {
  PreparedPagesBuilder b;
  b.Page();
  b.Band<TfrxMasterData>(40, 100);
  // "#name" links to a named anchor, "@2" links to page 2.
  Memo(b, 0, 0, "Known").URL = "#totals";
  Memo(b, 0, 30, "Missing").URL = "#nowhere";
  Memo(b, 0, 60, "Page").URL = "@2";
  b.Page();
  b.Band<TfrxMasterData>(40, 100);
  Memo(b, 0, 0, "Totals");
  TfrxPreparedPages pages = b.Finish();
  // The anchor sits on page index 1 at top 40, so "#totals" resolves to "#page2".
  pages.Anchors.push_back({"totals", 1, 40});
  const std::string html = ExportHtml5(pages);
  // Each link is an empty `<a>` sized to fill the object's element, and it is written before the
  // object's text.
  const std::string tail = " style=\"width:100%;height:100%;position:absolute;\"></a>";
  EXPECT_NE(html.find("<a href=\"#page2\"" + tail + "Known"), std::string::npos) << html;
  // An anchor name that matches no anchor gives an empty href.
  EXPECT_NE(html.find("<a href=\"\"" + tail + "Missing"), std::string::npos);
  EXPECT_NE(html.find("<a href=\"#page2\"" + tail + "Page"), std::string::npos);
  // The anchor's marker is on its own page only.
  const size_t page2 = html.find("<div id=\"page2\"");
  // The first "totals" marker is the same as the first one found from page 2 onward, so no marker
  // appears on page 1.
  EXPECT_EQ(html.find("<div id=\"totals\""), html.find("<div id=\"totals\"", page2));
}

TEST(Html5Export, FrameBorderShorthandOrSides) {
  PreparedPagesBuilder b;
  b.Page();
  b.Band<TfrxMasterData>(40, 100);
  auto& all = Memo(b, 0, 0, "All");
  // All four sides set gives the `border` shorthand.
  all.Frame.Typ = ftLeft | ftRight | ftTop | ftBottom;
  auto& two = Memo(b, 0, 30, "Two");
  two.Frame.Typ = ftLeft | ftBottom;
  // The color value 0x0000FF comes out as red, the dash style as dashed, and width 2 as 2px.
  two.Frame.BottomLine = {0x0000FF, TfrxFrameStyle::fsDash, 2};
  auto& thin = Memo(b, 0, 60, "Thin");
  thin.Frame.Typ = ftTop;
  thin.Frame.TopLine.Width = 0.4;  // rounds to nothing
  const std::string html = ExportHtml5(b.Finish());
  EXPECT_NE(html.find("{border:1px solid black;}"), std::string::npos) << html;
  // Two sides give one property per side, each with its own line settings.
  EXPECT_NE(html.find("{border-left:1px solid black;border-bottom:2px dashed red;}"), std::string::npos);
  // The frame element of "All" covers the box and its right and bottom edges.
  EXPECT_NE(html.find("style=\"left:38px;top:40px;width:119px;height:19px;\"></div>"), std::string::npos);
  // The 0.4 px top line rounds to zero width and is dropped entirely.
  EXPECT_EQ(Count(html, "border-top"), 0u);
}

TEST(Html5Export, ShadowInHtml5Only) {
  PreparedPagesBuilder b;
  b.Page();
  b.Band<TfrxMasterData>(40, 100);
  auto& memo = Memo(b, 0, 0, "Shadow");
  memo.Frame.DropShadow = true;
  memo.Frame.ShadowWidth = 4;
  TfrxPreparedPages pages = b.Finish();
  // ShadowWidth 4 sets the shadow's offset and blur alike.
  EXPECT_NE(ExportHtml5(pages).find("box-shadow:4px 4px 4px black;"), std::string::npos);
  TfrxHTMLDivExport html4;
  // The HTML4 filter writes no shadow for the same pages.
  EXPECT_EQ(Export(pages, html4).find("box-shadow:4px"), std::string::npos);
}

TEST(Html5Export, FillsBecomeElementsUnderTheText) {
  PreparedPagesBuilder b;
  b.Page();
  b.Band<TfrxMasterData>(40, 200);
  // The value 0x00FFFF maps to yellow.
  Memo(b, 0, 0, "Solid").Color = 0x00FFFF;
  auto& hatch = Memo(b, 0, 30, "Hatch");
  // A cross hatch becomes an SVG pattern with one horizontal and one vertical line, each 8 units
  // long.
  hatch.Fill.Style = TfrxBrushStyle::bsCross;
  hatch.Fill.ForeColor = 0xFF0000;
  auto& gradient = Memo(b, 0, 60, "Gradient");
  gradient.Fill.FillType = TfrxFillType::ftGradient;
  gradient.Fill.StartColor = kColorWhite;
  // The gradient runs from white to 0x0000FF, which is red, left to right. A -webkit- prefixed
  // copy follows the standard property.
  gradient.Fill.EndColor = 0x0000FF;
  const std::string html = ExportHtml5(b.Finish());
  EXPECT_NE(html.find("{background:yellow;}"), std::string::npos);
  EXPECT_NE(html.find("patternUnits=\"userSpaceOnUse\"><line x2=\"8\" stroke=\"blue\" stroke-width=\"1.4\" />"
                      "<line y2=\"8\" stroke=\"blue\" stroke-width=\"1.4\" /></pattern></defs>"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("background:linear-gradient(to right, white, red);-webkit-background:"), std::string::npos);
  // The hatched area is filled with the pattern defined just before it.
  std::smatch pattern;
  ASSERT_TRUE(std::regex_search(html, pattern, std::regex("<pattern id=\"(SVGUID\\d+)\"")));
  // The hatch rectangle's fill refers to the captured pattern id.
  EXPECT_NE(html.find("fill=\"url(#" + pattern[1].str() + ")\" />"), std::string::npos);
  // The fill comes before the text of the same object.
  std::smatch m;
  // The empty fill element comes directly before the text element of "Solid", so the text is drawn
  // over the fill.
  ASSERT_TRUE(std::regex_search(html, m, std::regex("<div class=\"(s\\d+)\"[^>]*></div><div class=\"s\\d+\"[^>]*>Solid<")));
}

TEST(Html5Export, ObjectsWithoutTextGapsBecomeInlineSvgOrOnlyDecoration) {
  PreparedPagesBuilder b;
  b.Page();
  b.Band<TfrxMasterData>(40, 100);
  // With GapX 0 and a frame, the HTML5 filter draws the whole object as inline SVG, with the text
  // in an SVG `<text>` element, inside a plain positioned div and with no `<img>`.
  auto& memo = Memo(b, 0, 0, "No gap");
  memo.GapX = 0;
  memo.Frame.Typ = ftLeft;
  TfrxPreparedPages pages = b.Finish();
  const std::string html5 = ExportHtml5(pages);
  EXPECT_EQ(html5.find("<img"), std::string::npos);
  EXPECT_NE(html5.find("<div style=\"left:38px;top:40px;width:120px;height:20px;\"><svg "), std::string::npos) << html5;
  EXPECT_NE(html5.find(">No gap</text>"), std::string::npos);
  TfrxHTMLDivExport html4;
  // The HTML4 filter writes the frame only as a CSS border, and its document starts with the HTML
  // 4.01 doctype.
  const std::string plain = Export(pages, html4);
  EXPECT_EQ(plain.find("<img"), std::string::npos);
  EXPECT_NE(plain.find("{border-left:1px solid black;}"), std::string::npos);
  EXPECT_TRUE(plain.starts_with("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\""));
}

// Elements of earlier objects must not cover a picture: they are written before it, while its
// own link area follows it.
TEST(Html5Export, PictureLiesAboveTheObjectsBeforeItAndBelowItsLinkArea) {
  PreparedPagesBuilder b;
  b.Page();
  b.Band<TfrxMasterData>(40, 400);
  // Three memos before the picture.
  for (int i = 0; i < 3; ++i) Memo(b, 0, 20.0 * i, "Before" + std::to_string(i));
  auto& picture = b.View<TfrxPictureView>(200, 0, 10, 10);
  picture.Picture = EncodePng(Image(2, 2, 0xFF00FF00u));
  picture.URL = "https://example.com/logo";
  // Eight memos after it.
  for (int i = 0; i < 8; ++i) Memo(b, 0, 100 + 20.0 * i, "After" + std::to_string(i));
  const std::string html = ExportHtml5(b.Finish());
  const size_t img = html.find("<img");
  ASSERT_NE(img, std::string::npos);
  // The picture comes after the earlier objects and before its own link area and the later memos,
  // so document order puts it above the first and below the second.
  EXPECT_LT(html.find("Before2"), img);
  EXPECT_LT(img, html.find("href=\"https://example.com/logo\""));
  EXPECT_LT(img, html.find("After0"));
  EXPECT_LT(html.find("After6"), html.find("After7"));
  // The last memo comes before the page's closing tag and the style sheet, so every later memo is
  // written inside the page.
  EXPECT_LT(html.find("After7"), html.find("</div>\r\n<style>"));
}

TEST(Html5Export, PictureFormats) {
  PreparedPagesBuilder b;
  b.Page();
  b.Band<TfrxMasterData>(40, 100);
  b.View<TfrxPictureView>(0, 0, 10, 10).Picture = EncodePng(Image(2, 2, 0xFF0000FFu));
  TfrxPreparedPages pages = b.Finish();
  TfrxHTML5DivExport bmp;
  bmp.PictureFormat = TfrxPictureFormat::pfBMP;
  // pfBMP gives a data URI with the image/bitmap MIME type.
  EXPECT_NE(Export(pages, bmp).find("src=\"data:image/bitmap;base64,Qk"), std::string::npos);
  TfrxHTML5DivExport own;
  own.UnifiedPictures = false;
  // With UnifiedPictures off, the object's own graphic is embedded as PNG, placed and sized by the
  // object's box.
  EXPECT_NE(Export(pages, own).find("<img style=\"left:38px;top:40px;width:10px;height:10px\" src=\"data:image/png;base64,iVBORw0KGgo"),
            std::string::npos);
  TfrxHTML5DivExport invalid;
  // A value the filter does not accept as a picture format.
  invalid.PictureFormat = static_cast<TfrxPictureFormat>(7);
  std::ostringstream out;
  invalid.Stream = &out;
  // The error reaches the caller as an exception, not as a false return, hence the try block.
  try {
    ExportPages(pages, invalid);
    FAIL() << "exported with an invalid picture format";
  } catch (const ReportError& e) {
    EXPECT_STREQ(e.what(), "Invalid PictureFormat");
  }
}

// A picture object's own graphic is left out only when it has no size of its own; the object's
// size just scales it on the page.
TEST(Html5Export, OwnGraphicJudgedByItsOwnSize) {
  struct Case {
    const char* what;
    double width, height;
    std::string bytes;
    const char* img;  // nullptr: no picture element
  } cases[] = {
      {"ordinary", 10, 10, EncodePng(Image(2, 2, 0xFF0000FFu)),
       "<img style=\"left:38px;top:40px;width:10px;height:10px\" src=\"data:image/png;base64,iVBORw0KGgo"},
      {"object below a pixel", 0.4, 0.4, EncodePng(Image(2, 2, 0xFF0000FFu)),
       "<img style=\"left:38px;top:40px;width:0;height:0\" src=\"data:image/png;base64,iVBORw0KGgo"},
      {"bytes that are no picture", 10, 10, "not a picture at all", nullptr},
  };
  // The object that is smaller than a pixel rounds to width:0 and height:0 but still gets its
  // graphic. Bytes that do not decode give no `<img>` at all.
  for (const Case& c : cases) {
    PreparedPagesBuilder b;
    b.Page();
    b.Band<TfrxMasterData>(40, 100);
    b.View<TfrxPictureView>(0, 0, c.width, c.height).Picture = c.bytes;
    TfrxHTML5DivExport own;
    own.UnifiedPictures = false;
    const std::string html = Export(b.Finish(), own);
    if (c.img) EXPECT_NE(html.find(c.img), std::string::npos) << c.what << "\n" << html;
    else EXPECT_EQ(html.find("<img"), std::string::npos) << c.what << "\n" << html;
  }
}

// The page background keeps the picture's own size; the same picture elsewhere fills its box.
TEST(Html5Export, PageBackgroundIsNotStretched) {
  // Both runs place a 2 by 2 picture in a 10 by 10 box at (20, 30), directly on the page with no
  // band. Only the name "_pagebackground" differs.
  for (bool background : {false, true}) {
    PreparedPagesBuilder b;
    TfrxReportPage& page = b.Page();
    auto* picture = page.Add<TfrxPictureView>();
    if (background) picture->Name = "_pagebackground";
    picture->Left = 20;
    picture->Top = 30;
    picture->Width = 10;
    picture->Height = 10;
    picture->Picture = EncodePng(Image(2, 2, 0xFF00FF00u));
    const std::string html = ExportHtml5(b.Finish());
    std::smatch m;
    ASSERT_TRUE(std::regex_search(html, m, std::regex("<img style=\"left:20px;top:30px\" src=\"data:image/png;base64,([^\"]+)\"")))
        << html;
    // Decodes the data URI back to pixels to see how the picture was drawn into the 10 px wide
    // image.
    const std::optional<std::string> png = Base64Decode(m[1].str());
    ASSERT_TRUE(png);
    const std::optional<Image> image = DecodePicture(*png);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width, 10);
    // Pixel (1, 1) lies inside the 2 by 2 picture, so it has the picture's colour in both runs.
    EXPECT_EQ(image->At(1, 1), 0xFF00FF00u) << background;
    // At pixel (6, 6) a stretched picture still covers the point. The page background keeps its 2
    // by 2 size, so the point shows the white surface there.
    EXPECT_EQ(image->At(6, 6), background ? 0xFFFFFFFFu : 0xFF00FF00u) << background;
  }
}

TEST(Html5Export, ShapesAndLinesAsSvg) {
  PreparedPagesBuilder b;
  b.Page();
  b.Band<TfrxMasterData>(40, 200);
  auto& ellipse = b.View<TfrxShapeView>(0, 0, 40, 20);
  ellipse.Shape = TfrxShapeKind::skEllipse;
  // Ellipse of 40 by 20 with a 2 px frame.
  ellipse.Frame.Width = 2;
  auto& line = b.View<TfrxLineView>(50, 0, 30, 40);
  line.Diagonal = true;
  line.Frame.Style = TfrxFrameStyle::fsDash;
  line.ArrowEnd = true;
  line.ArrowSolid = true;
  auto& rule = b.View<TfrxLineView>(0, 100, 200, 0);
  rule.Frame.Color = 0x808080;
  const std::string html = ExportHtml5(b.Finish());
  // The centre is half the size plus one (40/2+1 = 21, 20/2+1 = 11), and the radii are half the
  // size.
  EXPECT_NE(html.find("<svg width=\"100%\" height=\"100%\"><ellipse cx=\"21\" cy=\"11\" rx=\"20\" ry=\"10\" "
                      "stroke=\"black\" stroke-width=\"2.0\" fill=\"transparent\"/></svg>"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("stroke-dasharray:18 6;fill:black;"), std::string::npos);
  // The diagonal runs corner to corner of the 30 by 40 box, shifted by half a pixel. A dash style
  // gives dasharray 18 6.
  EXPECT_NE(html.find("<line x1=\"0.5\" y1=\"0.5\" x2=\"30.5\" y2=\"40.5\" class=\"s"), std::string::npos);
  EXPECT_EQ(Count(html, "<line x1="), 1u);  // a dashed line only once, its gaps left open
  std::smatch head;
  ASSERT_TRUE(std::regex_search(html, head, std::regex("<polygon points=\"[^\"]+\" class=\"(s\\d+)\"/>")));
  // The solid arrow head's class has a plain stroke and fill and no dasharray, so the head is
  // drawn whole.
  EXPECT_TRUE(std::regex_search(html, std::regex("\\." + head[1].str() + "\\{stroke:black;stroke-width:1.00;fill:black;\\}")))
      << "arrow heads are drawn whole";
  // A line of zero height becomes a div with a top border in gray (0x808080), not SVG.
  EXPECT_NE(html.find("{border-top:1px solid gray;}"), std::string::npos);
}

TEST(Html5Export, ServerModeStyleSheetOnlyInTheLastPageFile) {
  TempDir dir;
  PreparedPagesBuilder b;
  for (int i = 0; i < 3; ++i) {
    b.Page();
    b.Band<TfrxMasterData>(40, 100);
    // The font size differs per page, so each page adds its own class.
    Memo(b, 0, 0, "Page " + std::to_string(i + 1)).Font.Size = 10 + i;
  }
  TfrxPreparedPages pages = b.Finish();
  TfrxHTML5DivExport filter;
  filter.Server = true;
  // In server mode the file named here stays empty. Pages go to index.N.html in the same folder.
  filter.FileName = (dir.path / "result.html").string();
  int toolbar_calls = 0;
  // Called once per page with the page number and total. Its text starts that page's file.
  filter.OnGetToolbarTemplate = [&](int page, int total, bool, bool, std::string& text) {
    ++toolbar_calls;
    text = "<div class=\"toolbar\">" + std::to_string(page) + "/" + std::to_string(total) + "</div>";
  };
  ASSERT_TRUE(ExportPages(pages, filter));
  EXPECT_EQ(ReadFile(dir.path / "result.html"), "");
  const std::string p1 = ReadFile(dir.path / "index.1.html"), p3 = ReadFile(dir.path / "index.3.html");
  EXPECT_TRUE(p1.starts_with("<div class=\"toolbar\">1/3</div><div id=\"page1\""));
  EXPECT_EQ(p1.find("<style>"), std::string::npos);
  // Only the last page file carries `<style>`, and it holds classes from every page (10pt comes
  // from page 1, 12pt from page 3).
  EXPECT_EQ(ReadFile(dir.path / "index.2.html").find("<style>"), std::string::npos);
  EXPECT_NE(p3.find("<style>"), std::string::npos);
  EXPECT_NE(p3.find("font:10pt Arial;"), std::string::npos);  // page 1's class is there too
  EXPECT_NE(p3.find("font:12pt Arial;"), std::string::npos);
  // Page files are fragments with no html or body wrapper.
  EXPECT_EQ(p3.find("<html>"), std::string::npos);
  EXPECT_EQ(p3.find("</body>"), std::string::npos);
  EXPECT_EQ(toolbar_calls, 3);
}

TEST(Html5Export, ServerMultiPageHeadFromTheMainTemplateAndPrintScript) {
  TempDir dir;
  TfrxPreparedPages pages = MemoPages(2);
  TfrxHTML5DivExport filter;
  // Server, multipage, templates and print all turned on together.
  filter.Server = filter.MultiPage = filter.UseTemplates = filter.Print = true;
  filter.FileName = (dir.path / "result.html").string();
  filter.Title = "Sales";
  // The main template text becomes the whole content of the named file.
  filter.OnGetMainTemplate = [](const std::string& title, const std::string&, bool, bool, std::string& text) {
    text = "MAIN " + title;
  };
  ASSERT_TRUE(ExportPages(pages, filter));
  EXPECT_EQ(ReadFile(dir.path / "result.html"), "MAIN Sales");
  for (const char* name : {"index.1.html", "index.2.html"}) {
    const std::string page = ReadFile(dir.path / name);
    // Unlike server mode without these options, every page file here has the print script and its
    // own `<style>`.
    EXPECT_NE(page.find("<script language=\"javascript\" type=\"text/javascript\"> print();</script>"), std::string::npos);
    EXPECT_NE(page.find("<style>"), std::string::npos) << name;
  }
}

TEST(Html5Export, TitleIsTheReportNameWithoutItsFolder) {
  PreparedPagesBuilder b;
  b.Page();
  TfrxPreparedPages pages = b.Finish();
  TfrxReport report;
  // The title comes from the file name with its folder and extension removed.
  report.FileName = "/srv/site/reports/monthly sales.fr3";
  std::string main_title;
  TfrxHTML5DivExport filter;
  filter.Report = &report;
  filter.Server = filter.MultiPage = filter.UseTemplates = true;
  // The callback records the title and leaves the template text unchanged.
  filter.OnGetMainTemplate = [&](const std::string& title, const std::string&, bool, bool, std::string&) {
    main_title = title;
  };
  std::ostringstream out;
  // No FileName is set, so the export writes to the stream.
  filter.Stream = &out;
  ASSERT_TRUE(ExportPages(pages, filter));
  EXPECT_EQ(main_title, "monthly sales");
  // Once ReportOptions.Name is set, the standalone title uses it, escaped.
  report.ReportOptions.Name = "Monthly <sales>";
  TfrxHTML5DivExport standalone;
  standalone.Report = &report;
  EXPECT_NE(Export(pages, standalone).find("<title>Monthly &lt;sales&gt;</title>"), std::string::npos);
}

TEST(Html5Export, StandAloneMultiPageFilesAndNavigation) {
  TempDir dir;
  PreparedPagesBuilder b;
  for (int i = 0; i < 3; ++i) {
    b.Page();
    b.Band<TfrxMasterData>(40, 100);
    Memo(b, 0, 0, "P" + std::to_string(i));
    b.View<TfrxPictureView>(0, 30, 10, 10).Picture = EncodePng(Image(2, 2, 0xFF0000FFu));
  }
  TfrxPreparedPages pages = b.Finish();
  TfrxHTML5DivExport filter;
  filter.MultiPage = true;
  filter.EmbeddedPictures = false;
  filter.EmbeddedCSS = false;
  // With MultiPage, "report" is used as a folder that holds 1.html to 3.html, the separate
  // styles.css (EmbeddedCSS off) and the picture files (EmbeddedPictures off).
  filter.FileName = (dir.path / "report").string();
  ASSERT_TRUE(ExportPages(pages, filter));
  const std::string first = ReadFile(dir.path / "report/1.html"), second = ReadFile(dir.path / "report/2.html");
  const std::string last = ReadFile(dir.path / "report/3.html");
  // On the first page, First and Back link to "#". Next and Last link to the page files.
  EXPECT_NE(first.find("<div class=\"nav\" style=\"position:relative\"><a href=\"#\">|| First</a><a href=\"#\">| Back</a>"
                       "<a href=\"2.html\" title=\"Goto page 2\">Next &#9658;</a>"
                       "<a href=\"3.html\" title=\"Goto page 3\">Last &#9658;|</a></div>"),
            std::string::npos)
      << first;
  EXPECT_NE(second.find("<a href=\"1.html\" title=\"Goto page 1\">|&#9668; First</a>"
                        "<a href=\"1.html\" title=\"Goto page 1\">&#9668; Back</a>"),
            std::string::npos);
  // On the last page, Next and Last link to "#".
  EXPECT_NE(last.find("<a href=\"#\">Next |</a><a href=\"#\">Last ||</a>"), std::string::npos);
  EXPECT_NE(first.find("<link rel=\"stylesheet\" href=\"styles.css\">"), std::string::npos);
  EXPECT_NE(ReadFile(dir.path / "report/styles.css").find(".page{"), std::string::npos);
  // The same picture on every page is one file.
  EXPECT_NE(second.find("src=\"0.png\""), std::string::npos);
  EXPECT_TRUE(fs::exists(dir.path / "report/0.png"));
  EXPECT_FALSE(fs::exists(dir.path / "report/1.png"));
}

TEST(Html5Export, OutlineTreeLinksToMarkersOnThePages) {
  TfrxPreparedPages pages = MemoPages(2);
  // Each entry gives title, page index, top and level. Level 1 entries nest in a list under the
  // preceding level 0 entry, and entries are numbered outline0 to outline3 in order.
  pages.Outline = {{"Group <A>", 0, 40, 0}, {"Item 1", 0, 60, 1}, {"Item 2", 1, 40, 1}, {"Group B", 1, 80, 0}};
  TfrxHTML5DivExport filter;
  filter.Outline = true;
  const std::string html = Export(pages, filter);
  EXPECT_NE(html.find("<div class = \"blockOutline\"><ul class=\"outlineCSS\">"
                      "<li><a class = \"outlineNode\" href=\"#outline0\">Group &lt;A&gt;</a>"
                      "<ul><li><a class = \"outlineNode\" href=\"#outline1\">Item 1</a></li>"
                      "<li><a class = \"outlineNode\" href=\"#outline2\">Item 2</a></li></ul></li>"
                      "<li><a class = \"outlineNode\" href=\"#outline3\">Group B</a></li></ul></div>"
                      "<div style=\"clear: left;\"></div><div class = \"blockReport\">"),
            std::string::npos)
      << html;
  const size_t page2 = html.find("<div id=\"page2\"");
  // Each marker sits on its own page at its own top: outline1 (page index 0) comes before the page
  // 2 container, outline3 after it.
  EXPECT_LT(html.find("<div id=\"outline1\" style=\"left:0;top:60px;width:0;height:0;\"></div>"), page2);
  EXPECT_GT(html.find("<div id=\"outline3\" style=\"left:0;top:80px;"), page2);
  EXPECT_NE(html.find(".blockReport{"), std::string::npos);
  // Multipage files leave the outline out.
  TempDir dir;
  TfrxHTML5DivExport multi;
  // A multipage export of the same pages writes no outline block.
  multi.Outline = multi.MultiPage = true;
  multi.FileName = (dir.path / "pages").string();
  ASSERT_TRUE(ExportPages(pages, multi));
  EXPECT_EQ(ReadFile(dir.path / "pages/1.html").find("blockOutline"), std::string::npos);
}

TEST(Html5Export, FontNamesCannotLeaveTheStyleSheet) {
  PreparedPagesBuilder b;
  b.Page();
  b.Band<TfrxMasterData>(40, 100);
  Memo(b, 0, 0, "Font").Font.Name = "Arial;}</style><script>alert(1)</script>";
  const std::string html = ExportHtml5(b.Finish());
  EXPECT_EQ(html.find("<script>"), std::string::npos);
  EXPECT_EQ(Count(html, "</style>"), 1u);
  // In this example only the letters and digits of the font name survive, so the name cannot close
  // the rule or the sheet.
  EXPECT_NE(html.find("font:10pt Arialstylescriptalert1script;"), std::string::npos);
}

TEST(Html5Export, StartRefusesWithoutOutput) {
  PreparedPagesBuilder b;
  b.Page();
  TfrxHTML5DivExport filter;
  // With neither a Stream nor a FileName, the export returns false.
  EXPECT_FALSE(ExportPages(b.Finish(), filter));
}

}  // namespace
}  // namespace rs::engine
