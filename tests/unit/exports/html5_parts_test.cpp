// The building blocks of the layered HTML export: values, styles, the style sheet, the element
// queue, element geometry and the picture store.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <unordered_map>

#include "engine/export/io_transport.h"
#include "engine/export/memory_transport.h"
#include "engine/model/band.h"
#include "engine/model/report_page.h"
#include "engine/model/memo_view.h"
#include "engine/report_error.h"
#include "exports/html5/bounds_gauge.h"
#include "exports/html5/css.h"
#include "exports/html5/html5_values.h"
#include "exports/html5/html_item.h"
#include "exports/html5/html_item_queue.h"
#include "exports/html5/jenkins_hash.h"
#include "exports/html5/picture.h"
#include "exports/html5/picture_storage.h"
#include "platform/fonts/font_service.h"

namespace rs::engine {
namespace {

// Rounding is half to even (0.5 gives 0, 1.5 and 2.5 give 2). A result below one pixel gives "0",
// and a negative value gives "0" unless negatives are allowed.
TEST(Html5Values, LengthsRoundAndDropBelowOnePixel) {
  struct Case {
    double x;
    bool negative;
    const char* want;
  } cases[] = {{0.4, false, "0"}, {3.6, false, "4px"}, {0.5, false, "0"},  {1.5, false, "2px"},
               {2.5, false, "2px"}, {-3.0, false, "0"}, {-3.0, true, "-3px"}, {0.6, false, "1px"}};
  for (const Case& c : cases) EXPECT_EQ(HTMLLength(c.x, c.negative), c.want) << c.x;
}

TEST(Html5Values, ExtentIsTheDistanceBetweenRoundedEdges) {
  // 10.4 + 20.4 = 30.8: the edges round to 10 and 31, so the element is 21 wide and meets its
  // neighbour that starts at 30.8.
  EXPECT_EQ(PixelExtent(10.4, 20.4), 21);
  // Edges 10.6 and 31.0 round to 11 and 31, so the extent is 20.
  EXPECT_EQ(PixelExtent(10.6, 20.4), 20);
}

TEST(Html5Values, ColoursByNameOrHex) {
  // Keys are in BGR order with red in the low byte, so 0x0000FF is red and 0x563412 is #123456.
  // Standard colours are written by name, and any other value, such as 0x0000FE, is written as
  // hex.
  const std::map<uint32_t, std::string> cases = {
      {0x000000, "black"},  {0x000080, "maroon"}, {0x0000FF, "red"},     {0x008000, "green"},   {0x008080, "olive"},
      {0x00FF00, "lime"},   {0x00FFFF, "yellow"}, {0x800000, "navy"},    {0x800080, "purple"},  {0x808000, "teal"},
      {0x808080, "gray"},   {0xC0C0C0, "lightgray"}, {0xFF0000, "blue"}, {0xFF00FF, "fuchsia"}, {0xFFFF00, "aqua"},
      {0xFFFFFF, "white"},  {0x1FFFFFFF, "transparent"}, {0x563412, "#123456"}, {0x0000FE, "#fe0000"},
      // System colours (high byte 0x80 or 0xFF, index in the low byte) by their usual RGB value;
      // an index beyond the scheme gives white.
      {0x8000000F, "#f0f0f0"}, {0xFF000005, "white"}, {0x80000008, "black"}, {0x8000000D, "#0078d7"},
      {0x800000FF, "white"}};
  for (const auto& [bgr, want] : cases) EXPECT_EQ(HTMLColor(bgr), want) << std::hex << bgr;
}

TEST(Html5Values, Escaping) {
  struct Case {
    const char* in;
    const char* text;
    const char* attribute;
  } cases[] = {
      {"<script>alert('x')</script>", "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;",
       "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;"},
      {"a & \"b\"", "a &amp; &quot;b&quot;", "a &amp; &quot;b&quot;"},
      {"one\r\ntwo", "one<br />two", "one&#10;two"},
      {"a  b   c", "a &nbsp;b &nbsp; c", "a &nbsp;b &nbsp; c"},
      {"tab\there", "tab&#9;here", "tab&#9;here"},
      {"Grüße", "Grüße", "Grüße"},
  };
  // Text and attribute escaping agree except for line breaks: CRLF becomes `<br />` in text and
  // &#10; in attributes. In a run of spaces every second one becomes &nbsp;, and non-ASCII text
  // passes through unchanged.
  for (const Case& c : cases) {
    EXPECT_EQ(EscapeHTMLText(c.in), c.text) << c.in;
    EXPECT_EQ(EscapeHTMLAttribute(c.in), c.attribute) << c.in;
  }
}

TEST(Html5Values, Numbers) {
  // TrimmedNumber keeps at most the given number of decimals and drops trailing zeros and a bare
  // point. FixedNumber always keeps the given number of decimals.
  EXPECT_EQ(TrimmedNumber(12.5, 3), "12.5");
  EXPECT_EQ(TrimmedNumber(12.0, 3), "12");
  EXPECT_EQ(TrimmedNumber(0.1234, 3), "0.123");
  EXPECT_EQ(FixedNumber(1, 2), "1.00");
}

TEST(Html5Css, StyleTextSkipsEmptyPairsAndSetsSmallFontLineHeight) {
  TfrxCSSStyle style;
  style.Add("", "x");
  style.Add("color", "");
  style.Add("color", "red");
  style.Add("FONT", "8pt Arial");
  style.Add("padding", "1px;");
  // Pairs with an empty key or value are skipped and keys keep their case. A value's own trailing
  // semicolon is not doubled. An 8pt font adds the 110% line height just before the FONT pair.
  EXPECT_EQ(style.Text(false), "color:red;line-height:110% !important;FONT:8pt Arial;padding:1px;");
  // The pretty form writes the same pairs, each on its own CRLF line with a tab and ": ".
  EXPECT_EQ(style.Text(true), "\r\n\tcolor: red;\r\n\tline-height: 110% !important;\r\n\tFONT: 8pt Arial;\r\n\tpadding: 1px;");
  TfrxCSSStyle prefixed;
  prefixed.AddPrefixed("border-radius", "2mm");
  // AddPrefixed writes the property, then its -webkit-, -moz-, -ms- and -o- copies.
  EXPECT_EQ(prefixed.Text(false),
            "border-radius:2mm;-webkit-border-radius:2mm;-moz-border-radius:2mm;-ms-border-radius:2mm;-o-border-radius:2mm;");
}

// Builds a one-pair style as a unique_ptr, the form that TfrxCSS::Add takes for class rules.
std::unique_ptr<TfrxCSSStyle> Style(const char* key, const char* value) {
  auto s = std::make_unique<TfrxCSSStyle>();
  s->Add(key, value);
  return s;
}

TEST(Html5Css, IdenticalStylesShareOneClass) {
  TfrxCSS css;
  // A rule added by selector takes slot 0 and has no class name.
  css.Add("div").Add("position", "absolute");
  EXPECT_EQ(css.Add(Style("color", "red")), "s1");
  EXPECT_EQ(css.Add(Style("color", "blue")), "s2");
  // An identical style returns the existing name and adds no rule, so Count stays 3.
  EXPECT_EQ(css.Add(Style("color", "red")), "s1");
  EXPECT_EQ(css.Count(), 3u);
  EXPECT_EQ(css.Text(false), "div{position:absolute;}.s1{color:red;}.s2{color:blue;}");
  EXPECT_EQ(css.Text(true), "div\r\n{\r\n\tposition: absolute;\r\n}\r\n.s1\r\n{\r\n\tcolor: red;\r\n}\r\n.s2\r\n{\r\n\tcolor: blue;\r\n}\r\n");
  try {
    // Asking for the class name of the selector rule throws ReportError.
    css.ClassName(0);
    FAIL() << "a selector rule has no class name";
  } catch (const ReportError& e) {
    EXPECT_STREQ(e.what(), "Cannot generate style name for style #0");
  }
}

TEST(Html5Css, HashIsOneAtATimeOverUtf16) {
  // The empty string hashes to 0.
  EXPECT_EQ(JenkinsOneAtATime(""), 0u);
  EXPECT_EQ(JenkinsOneAtATime("a"), 0xca2e9442u);  // the published value for "a"
  // The UTF-16 variant hashes the bytes of the little-endian code units, so "a" becomes 'a'
  // followed by 0, and UTF-8 ü (C3 BC) becomes FC 00.
  EXPECT_EQ(JenkinsOneAtATimeUtf16("a"), JenkinsOneAtATime(std::string("a\0", 2)));
  EXPECT_EQ(JenkinsOneAtATimeUtf16("\xC3\xBC"), JenkinsOneAtATime(std::string("\xFC\0", 2)));
}

TEST(Html5Item, SerialisesAttributesClassesStyleAndChildren) {
  TfrxHTMLItem item("div");
  item.AddAttribute("title", "a \"quoted\" <hint>");
  item.AddCSSClass("s1");
  item.AddCSSClass("s2");
  item.Style().Add("color", "red");
  item.SetLeft(10.4);
  item.SetTop(0.4);
  item.SetWidth(20.4);
  item.SetHeight(3.6);
  item.Add("a").AddAttribute("href", "x?a=1&b=2");
  item.SetValue("text");
  std::ostringstream out;
  item.Save(out, false);
  // Save writes the attributes (escaped), the space-joined classes, the style pairs followed by
  // the geometry, then the children and last the value. Left 10.4 gives 10px, top 0.4 gives 0,
  // width 21 is the extent from 10.4 to 30.8, and height 4 is the extent from 0.4 to 4.0.
  EXPECT_EQ(out.str(),
            "<div title=\"a &quot;quoted&quot; &lt;hint&gt;\" class=\"s1 s2\" "
            "style=\"color:red;left:10px;top:0;width:21px;height:4px;\"><a href=\"x?a=1&amp;b=2\"></a>text</div>");
}

TEST(Html5Item, GeometryHelpers) {
  TfrxHTMLItem item("div");
  item.SetLeft(10);
  item.SetTop(10);
  item.SetWidth(-4);
  item.SetHeight(6);
  // DoPositive turns a negative width into a left shift: left 10 and width −4 become left 6 and
  // width 4.
  item.DoPositive();
  EXPECT_EQ(item.Left(), 6);
  EXPECT_EQ(item.Width(), 4);
  // WidenBy(2) grows each axis by 2, one pixel on each side: left 5, top 9, width 6, height 8.
  item.WidenBy(2);
  EXPECT_EQ(item.Left(), 5);
  EXPECT_EQ(item.Top(), 9);
  EXPECT_EQ(item.Width(), 6);
  EXPECT_EQ(item.Height(), 8);
}

TEST(Html5Queue, TenItemsWaitAndTheEleventhWritesThem) {
  std::ostringstream out;
  {
    TfrxHTMLItemQueue queue(out, false);
    // The queue holds ten items without writing anything.
    for (int i = 0; i < 10; ++i) {
      auto item = std::make_unique<TfrxHTMLItem>("p");
      item->SetValue(std::to_string(i));
      queue.Push(std::move(item));
    }
    EXPECT_EQ(out.str(), "");
    // The eleventh push writes the ten waiting items in order and keeps only the new one.
    queue.Push(std::make_unique<TfrxHTMLItem>("p"));
    EXPECT_EQ(out.str(), "<p>0</p><p>1</p><p>2</p><p>3</p><p>4</p><p>5</p><p>6</p><p>7</p><p>8</p><p>9</p>");
    EXPECT_EQ(queue.Count(), 1u);
    try {
      // Resize throws while any item is queued.
      queue.Resize(20);
      FAIL() << "resized with an item inside";
    } catch (const ReportError& e) {
      EXPECT_STREQ(e.what(), "Cannot resize a nonempty queue");
    }
  }
  // Destroying the queue writes the items still waiting.
  EXPECT_TRUE(out.str().ends_with("<p>9</p><p></p>"));  // the rest on destruction
}

// A memo at (left, top) on a page-level band, with the given frame.
struct GaugeFixture {
  // The page owns the band, which owns the memo, so the raw pointer stays valid as long as the
  // fixture lives.
  TfrxReportPage page;
  TfrxMemoView* memo;
  GaugeFixture(double left, double top, double width, double height) {
    auto* band = page.Add<TfrxMasterData>();
    memo = band->Add<TfrxMemoView>();
    memo->Left = left;
    memo->Top = top;
    memo->Width = width;
    memo->Height = height;
  }
  // `style` for each side's line; `frame_style` for the frame as a whole, which may differ.
  void Frame(int typ, double width, TfrxFrameStyle style = TfrxFrameStyle::fsSolid,
             TfrxFrameStyle frame_style = TfrxFrameStyle::fsSolid) {
    memo->Frame.Typ = typ;
    memo->Frame.Width = width;
    memo->Frame.Style = frame_style;
    for (auto* l : {&memo->Frame.LeftLine, &memo->Frame.TopLine, &memo->Frame.RightLine, &memo->Frame.BottomLine})
      *l = {kColorBlack, style, width};
  }
};

TEST(Html5Gauge, FrameSidesSitOnTheBoxEdges) {
  constexpr auto kSolid = TfrxFrameStyle::fsSolid, kDash = TfrxFrameStyle::fsDash, kDot = TfrxFrameStyle::fsDot;
  struct Case {
    int typ;
    double width;
    TfrxPixelRect bounds;
    int inner_width, inner_height;
    TfrxFrameStyle line_style = kSolid, frame_style = kSolid;
  } cases[] = {
      {0, 1, {10, 20, 109, 69}, 100, 50},                                      // no frame: the box
      {ftLeft | ftRight | ftTop | ftBottom, 1, {10, 20, 110, 70}, 99, 49},     // 1 px all round
      {ftLeft | ftRight | ftTop | ftBottom, 3, {9, 19, 111, 71}, 97, 47},      // 3 px centred on the edges
      {ftTop, 3, {10, 19, 110, 69}, 101, 48},                                   // top alone: ends kept, not widened
      // A patterned frame: a 2 px solid left line starts a pixel higher, a bottom line one
      // pixel wide (solid, or any patterned line) ends a pixel further right.
      {ftLeft, 2, {9, 19, 109, 69}, 99, 51, kSolid, kDash},
      {ftLeft, 2, {9, 19, 109, 70}, 99, 52, kDash, kDash},    // patterned line: counts as 1 px
      {ftBottom, 1, {10, 20, 111, 70}, 102, 50, kSolid, kDot},
      {ftBottom, 3, {9, 20, 112, 71}, 104, 49, kDash, kDash},
      {ftBottom, 2, {10, 20, 109, 70}, 100, 49, kSolid, kDot},  // 2 px solid: no change
      // It is the frame's style that counts, not the line's.
      {ftBottom, 1, {10, 20, 110, 70}, 101, 50, kDash, kSolid},
  };
  for (const Case& c : cases) {
    GaugeFixture f(10, 20, 100, 50);
    if (c.typ) f.Frame(c.typ, c.width, c.line_style, c.frame_style);
    // The gauge computes its bounds from the memo when it is constructed.
    const TfrxBoundsGauge g(*f.memo);
    SCOPED_TRACE(testing::Message() << "sides " << c.typ << ", width " << c.width << ", line style "
                                    << static_cast<int>(c.line_style) << ", frame style "
                                    << static_cast<int>(c.frame_style));
    EXPECT_EQ(g.Bounds.left, c.bounds.left);
    EXPECT_EQ(g.Bounds.top, c.bounds.top);
    EXPECT_EQ(g.Bounds.right, c.bounds.right);
    EXPECT_EQ(g.Bounds.bottom, c.bounds.bottom);
    EXPECT_EQ(g.InnerWidth(), c.inner_width);
    EXPECT_EQ(g.InnerHeight(), c.inner_height);
  }
}

TEST(Html5Picture, FormatsAndTheirLinks) {
  struct Case {
    TfrxPictureFormat format;
    const char* mime;
    const char* ext;
    std::string magic;
  } cases[] = {{TfrxPictureFormat::pfPNG, "image/png", ".png", "\x89PNG"},
               {TfrxPictureFormat::pfBMP, "image/bitmap", ".bmp", "BM"},
               {TfrxPictureFormat::pfJPG, "image/jpeg", ".jpg", "\xFF\xD8"},
               {TfrxPictureFormat::pfEMF, "image/metafile", ".emf", std::string("\x01\0\0\0", 4)}};
  for (const Case& c : cases) {
    // A surface of the given format and size, 8 by 6 here, filled with one colour and released as
    // an encoded graphic.
    TfrxPicture picture(c.format, 8, 6, FontService::Shared());
    picture.FillColor(0x0000FF);
    const TfrxGraphic g = picture.Release();
    EXPECT_STREQ(g.Mime(), c.mime);
    EXPECT_STREQ(g.Extension(), c.ext);
    // The graphic starts with the signature bytes of its file format, and the size is kept.
    EXPECT_EQ(g.Bytes.substr(0, c.magic.size()), c.magic) << c.ext;
    EXPECT_EQ(g.Width, 8);
    EXPECT_EQ(g.Height, 6);
  }
  try {
    // A format value outside the known ones throws ReportError when the surface is made.
    TfrxPicture bad(static_cast<TfrxPictureFormat>(9), 8, 6, FontService::Shared());
    FAIL() << "made a surface of an unknown format";
  } catch (const ReportError& e) {
    EXPECT_STREQ(e.what(), "Unknown picture format");
  }
}

using MemoryTransport = TfrxMemoryTransport;

TEST(Html5PictureStorage, IdenticalPicturesAreStoredOnce) {
  MemoryTransport transport;
  std::vector<std::string> files;
  TfrxPictureStorage store("out", "report.html-");
  TfrxGraphic a{TfrxGraphicKind::gkPNG, "first", 1, 1};
  TfrxGraphic b{TfrxGraphicKind::gkJPEG, "second", 1, 1};
  // Names are the prefix, a running number and the extension for the graphic's kind. The list
  // records the full path under the folder "out".
  EXPECT_EQ(store.Save(a, transport, &files), "report.html-0.png");
  EXPECT_EQ(store.Save(b, transport, &files), "report.html-1.jpg");
  // Saving the same bytes again returns the first name and records no new file.
  EXPECT_EQ(store.Save(a, transport, &files), "report.html-0.png");
  EXPECT_EQ(files, (std::vector<std::string>{"out/report.html-0.png", "out/report.html-1.jpg"}));
  EXPECT_EQ(transport.files["out/report.html-1.jpg"], "second");
}

// Different pictures whose 32-bit hashes agree must still be two files.
TEST(Html5PictureStorage, PicturesSharingAHashAreStillTwoFiles) {
  std::unordered_map<uint32_t, std::string> seen;
  std::string first, second;
  // Tries "picture 0", "picture 1", and so on until two distinct strings share a 32-bit hash. The
  // birthday bound makes this likely within about a hundred thousand tries.
  for (uint32_t i = 0; second.empty(); ++i) {
    const std::string bytes = "picture " + std::to_string(i);
    auto [it, added] = seen.emplace(JenkinsOneAtATime(bytes), bytes);
    // The comma operator assigns both strings, which also ends the loop.
    if (!added) first = it->second, second = bytes;
  }
  MemoryTransport transport;
  TfrxPictureStorage store("out", "p-");
  EXPECT_EQ(store.Save(TfrxGraphic{TfrxGraphicKind::gkPNG, first, 1, 1}, transport, nullptr), "p-0.png");
  // The store compares bytes, not just hashes, so the second picture gets its own file. A null
  // file list is accepted.
  EXPECT_EQ(store.Save(TfrxGraphic{TfrxGraphicKind::gkPNG, second, 1, 1}, transport, nullptr), "p-1.png");
  EXPECT_EQ(transport.files["out/p-1.png"], second);
}

}  // namespace
}  // namespace rs::engine
