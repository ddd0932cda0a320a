#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "engine/export/memory_transport.h"
#include "engine/export/prepared_pages_builder.h"
#include "engine/model/band.h"
#include "engine/model/memo_view.h"
#include "engine/model/views.h"
#include "exports/txt/simple_text_export.h"
#include "platform/fonts/utf8.h"

namespace rs::engine {
namespace {

struct Output {
  std::string text;
  double px = 0, py = 0;
};

Output Export(const TfrxPreparedPages& pages, const std::function<void(TfrxSimpleTextExport&)>& configure = {}) {
  TfrxMemoryTransport transport;
  TfrxSimpleTextExport filter;
  filter.SetIOTransport(&transport);
  filter.FileName = "out/report.txt";
  filter.UTF8 = true;
  if (configure) configure(filter);
  ExportPages(pages, filter);
  return {transport.files["out/report.txt"], filter.UnitsPerColumn(), filter.UnitsPerLine()};
}

TfrxMemoView& Text(PreparedPagesBuilder& b, double left, double top, double width, double height,
                   const std::string& text) {
  auto& m = b.View<TfrxMemoView>(left, top, width, height);
  m.Text = text;
  m.WordWrap = false;
  return m;
}

PreparedPagesBuilder OnePage() {
  PreparedPagesBuilder b;
  b.Page();
  b.Band<TfrxMasterData>(0, 600);
  return b;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", start)) {
    lines.push_back(text.substr(start, at - start));
    start = at + 2;
  }
  return lines;
}

TEST(TxtCellSize, EstimatedFromTheTexts) {
  // Boxes ten units wide for every character of 10-point text: six units per column.
  PreparedPagesBuilder b = OnePage();
  Text(b, 0, 0, 50, 20, "abcde");
  Text(b, 0, 20, 100, 20, "0123456789");
  const Output out = Export(b.Finish());
  EXPECT_DOUBLE_EQ(out.px, 6);
  EXPECT_DOUBLE_EQ(out.py, 10);  // 20 units for one line of 10 points, five units per point
}

TEST(TxtLayout, AlignmentInTheField) {
  // px 6: the 54-unit box is 9 columns, a field of 8; right-aligned "abc" starts 5 columns in.
  PreparedPagesBuilder b = OnePage();
  Text(b, 0, 0, 50, 20, "abcde");
  Text(b, 0, 20, 54, 20, "abc").HAlign = TfrxHAlign::haRight;
  Text(b, 0, 40, 54, 20, "ab").HAlign = TfrxHAlign::haCenter;
  const std::vector<std::string> lines = Lines(Export(b.Finish()).text);
  ASSERT_EQ(lines.size(), 3u);
  const size_t left = lines[0].find('a');
  EXPECT_EQ(lines[1].find('a'), left + 5);
  EXPECT_EQ(lines[2].find('a'), left + 3);  // 8 / 2 - 2 / 2
}

TEST(TxtLayout, ObjectWithoutTextMakesOneColumnPerUnit) {
  PreparedPagesBuilder b = OnePage();
  Text(b, 0, 0, 100, 20, "ab");
  Text(b, 200, 0, 100, 20, "cd");
  b.View<TfrxLineView>(0, 40, 300, 0);
  const Output out = Export(b.Finish());
  EXPECT_DOUBLE_EQ(out.px, 1);
  EXPECT_EQ(out.text, "  ab  cd\r\n\f");  // every blank run between texts shrinks to two columns
}

TEST(TxtPages, FormFeedsEmptyLinesAndEmptyPages) {
  PreparedPagesBuilder b;
  b.Page();
  b.Band<TfrxMasterData>(0, 600);
  Text(b, 0, 0, 20, 20, "ab");
  Text(b, 0, 100, 20, 20, "cd");
  b.Page();  // no objects: an empty grid, only the form feed
  const TfrxPreparedPages pages = b.Finish();
  EXPECT_EQ(Export(pages).text, "  ab\r\n  cd\r\n\f\f");
  EXPECT_EQ(Export(pages, [](TfrxSimpleTextExport& f) { f.PageBreaks = false; }).text, "  ab\r\n  cd\r\n");
  // With EmptyLines every grid row is written: the rows between the texts and below them.
  const std::string all = Export(pages, [](TfrxSimpleTextExport& f) { f.EmptyLines = true; }).text;
  EXPECT_EQ(Lines(all.substr(0, all.find('\f'))).size(), 112u);  // round(1122.5 / 10)
  EXPECT_EQ(all.find("  ab\r\n\r\n\r\n"), 0u);
}

TEST(TxtFrames, SidesAroundTheTextWhichStaysWhole) {
  PreparedPagesBuilder b = OnePage();
  auto& m = Text(b, 12, 20, 30, 20, "abc");  // px 6: five columns, a field of four
  m.Frame.Typ = ftLeft | ftRight | ftTop | ftBottom;
  const std::string framed = Export(b.Finish(), [](TfrxSimpleTextExport& f) { f.Frames = true; }).text;
  EXPECT_EQ(framed, "  -----\r\n  |abc|\r\n  -----\r\n\f");
}

TEST(TxtBounds, ManyLinesInASmallBoxStayWithinThePage) {
  // Ten thousand lines in a 40-unit box would ask for a line pitch of 0.002 units.
  std::string text;
  for (int i = 0; i < 10000; ++i) text += "line " + std::to_string(i) + "\n";
  PreparedPagesBuilder b = OnePage();
  Text(b, 0, 0, 100, 40, text);
  auto& zero = Text(b, 0, 60, 100, 20, "no size");
  zero.Font.Size = 0;  // no estimate from a font without size
  const Output out = Export(b.Finish());
  EXPECT_GE(out.py, 1);
  EXPECT_DOUBLE_EQ(out.px, 100.0 * 6 / (9 * 10));  // "line 9999" in 100 units
  EXPECT_LE(Lines(out.text).size(), 1123u);  // no more lines than the page has units
  EXPECT_EQ(Lines(out.text)[0], "  line 0");
}

TEST(TxtEncoding, CharactersTakeTheirColumnsInTheCodePage) {
  struct Case {
    const char* name;
    std::function<void(TfrxSimpleTextExport&)> configure;
    std::string first_line;
  } cases[] = {
      {"UTF-8: ideographs take two columns", {}, "  台北  |x"},
      {"1252: one ? per ideograph", [](TfrxSimpleTextExport& f) { f.UTF8 = false, f.AnsiCodePage = 1252; },
       "  ??    |x"},
      {"936: two bytes per ideograph", [](TfrxSimpleTextExport& f) { f.UTF8 = false, f.AnsiCodePage = 936; },
       "  \xCC\xA8\xB1\xB1  |x"},
      {"OEM wins over UTF-8", [](TfrxSimpleTextExport& f) { f.OEMCodepage = true, f.OemCodePage = 437; },
       "  ??    |x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PreparedPagesBuilder b = OnePage();
    Text(b, 0, 0, 30, 20, "abcde");  // px 3.6; the small fonts below ask for wider columns
    Text(b, 0, 20, 18, 20, "台北").Font.Size = 5;    // a field of four columns, then one more
    Text(b, 18.5, 20, 7.2, 20, "|x").Font.Size = 5;  // two columns after the field
    const std::vector<std::string> lines = Lines(Export(b.Finish(), c.configure).text);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], c.first_line);
  }
}

TEST(TxtEncoding, OverlappingTextNeverBreaksAUtf8Character) {
  PreparedPagesBuilder b = OnePage();
  Text(b, 0, 0, 50, 20, "abcde");
  Text(b, 0, 20, 60, 20, "台北台北");
  Text(b, 6, 20, 30, 20, "x");  // lands on half of an ideograph
  EXPECT_TRUE(IsValidUtf8(Export(b.Finish()).text));
}

}  // namespace
}  // namespace rs::engine
