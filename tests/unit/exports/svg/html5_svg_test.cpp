// Vector objects of the layered HTML pages as inline SVG: barcodes, turned text and metafile
// pictures, each a well-formed SVG element whose classes the page's style sheet defines.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <regex>
#include <sstream>

#include "engine/export/prepared_pages_builder.h"
#include "engine/model/memo_view.h"
#include "engine/model/views.h"
#include "exports/html5/html5_div_export.h"
#include "platform/canvas/emf_canvas.h"
#include "platform/fonts/font_service.h"

namespace rs::engine {
namespace {

std::vector<std::string> InlineSvgs(const std::string& html) {
  std::vector<std::string> svgs;
  for (size_t at = html.find("<svg xmlns"); at != std::string::npos; at = html.find("<svg xmlns", at + 1)) {
    const size_t end = html.find("</svg>", at);
    if (end == std::string::npos) break;
    svgs.push_back(html.substr(at, end + 6 - at));
  }
  return svgs;
}

std::string MetafilePicture() {
  EmfCanvas canvas(FontService::Shared(), 40, 30, {EmfCanvas::TextMode::kCharacters, "logo"});
  canvas.SetBrush({{0, 128, 0}, BrushStyle::kSolid});
  canvas.DrawEllipse({0, 0, 40, 30});
  return canvas.Finish();
}

struct Page {
  std::string html;
  std::vector<std::string> errors;
};

Page ExportVectorPage() {
  PreparedPagesBuilder b;
  b.Page();
  b.Band<TfrxMasterData>(40, 300);
  auto& barcode = b.View<TfrxBarCodeView>(0, 0, 200, 60);
  barcode.Text = "INV000042";
  auto& turned = b.View<TfrxMemoView>(220, 0, 30, 120);
  turned.Text = "Turned text";
  turned.Rotation = 90;
  b.View<TfrxPictureView>(260, 0, 80, 60).Picture = MetafilePicture();
  b.View<TfrxMemoView>(0, 100, 200, 20).Text = "Plain text";
  TfrxHTML5DivExport filter;
  std::ostringstream out;
  filter.Stream = &out;
  EXPECT_TRUE(ExportPages(b.Finish(), filter));
  return {out.str(), filter.Errors};
}

TEST(Html5Svg, VectorObjectsAreInlineSvg) {
  const Page page = ExportVectorPage();
  EXPECT_TRUE(page.errors.empty()) << page.errors.front();
  EXPECT_EQ(page.html.find("<img"), std::string::npos) << "vector objects are no pictures any more";
  const std::vector<std::string> svgs = InlineSvgs(page.html);
  ASSERT_EQ(svgs.size(), 3u);
  const std::string style = page.html.substr(page.html.rfind("<style>"));
  for (const std::string& svg : svgs) {
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_string(svg.c_str());
    ASSERT_TRUE(parsed) << parsed.description() << "\n" << svg;
    for (const pugi::xpath_node& n : doc.select_nodes("//*[@class]"))
      EXPECT_NE(style.find(std::string(".") + n.node().attribute("class").value() + "{"), std::string::npos)
          << n.node().attribute("class").value();
  }
  // The barcode: its bars as one filled path with crisp edges, its caption as text.
  EXPECT_NE(svgs[0].find("shape-rendering=\"crispEdges\""), std::string::npos);
  EXPECT_NE(svgs[0].find("<path class="), std::string::npos);
  EXPECT_NE(svgs[0].find(">INV000042</text>"), std::string::npos);
  // The turned memo: text under a turning matrix.
  EXPECT_TRUE(std::regex_search(svgs[1], std::regex("<text [^>]*transform=\"matrix\\(0 -1 1 0 ")) ||
              std::regex_search(svgs[1], std::regex("<text [^>]*transform=\"matrix\\(0 1 -1 0 ")))
      << svgs[1];
  EXPECT_NE(svgs[1].find(">Turned text</text>"), std::string::npos);
  // The metafile picture, played as the shapes it holds.
  EXPECT_NE(svgs[2].find("<ellipse "), std::string::npos) << svgs[2];
  // Ordinary text stays HTML text.
  EXPECT_NE(page.html.find(">Plain text<"), std::string::npos);
}

TEST(Html5Svg, PlacedOverTheObject) {
  const Page page = ExportVectorPage();
  // The barcode's band starts 40 units down, its left edge at the printable left (37.8).
  EXPECT_NE(page.html.find("<div style=\"left:38px;top:40px;width:200px;height:60px;\"><svg xmlns"), std::string::npos)
      << page.html;
}

}  // namespace
}  // namespace rs::engine
