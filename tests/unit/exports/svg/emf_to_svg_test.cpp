/*
 * Tests the translation of metafiles into SVG markup. Most tests draw on an EmfCanvas through
 * Metafile, while HighMetricLine writes raw records instead. Translate hands the bytes to
 * EmfToSvg, parses the markup with pugixml and collects the ".sN" class rules from the style
 * element under the root. Assertions then find elements with All and read their class text with
 * StyleOf, and ExpectUnitless checks number formats across the whole tree. The last test instead
 * passes a shared TfrxCSS, so classes collect there rather than in an inline style sheet.
 */
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "exports/html5/css.h"
#include "exports/svg/emf_to_svg.h"
#include "platform/canvas/emf_canvas.h"
#include "platform/canvas/emf_record_writer.h"
#include "platform/canvas/emf_records.h"
#include "platform/fonts/font_service.h"
#include "platform/image/image.h"

namespace rs::engine {
namespace {

// Draws with the callback onto a w by h canvas and returns the finished bytes; mode decides
// whether text is recorded as characters or as glyph indices, as GlyphNumbersBecomeOutlines needs.
std::string Metafile(const std::function<void(Canvas&)>& draw, double w = 200, double h = 100,
                     EmfCanvas::TextMode mode = EmfCanvas::TextMode::kCharacters) {
  EmfCanvas canvas(FontService::Shared(), w, h, {mode, "test"});
  draw(canvas);
  return canvas.Finish();
}

// The stand-alone document, parsed; fails the test when it is not well-formed XML.
struct Parsed {
  // Both are copied from the SvgPicture, so a test can check the error even when the markup holds
  // almost nothing.
  std::string markup, error;
  pugi::xml_document doc;
  std::map<std::string, std::string> classes;  // ".sN" rules of its style sheet: name -> text

  pugi::xml_node Root() const { return doc.child("svg"); }
  // XPath "//name" finds matches at any depth; tests index the result (rects[0], paths[1]) in the
  // order the translator wrote the elements.
  std::vector<pugi::xml_node> All(const char* name) const {
    std::vector<pugi::xml_node> nodes;
    for (const pugi::xpath_node& n : doc.select_nodes((std::string("//") + name).c_str())) nodes.push_back(n.node());
    return nodes;
  }
  // An element without a class, or with a class that has no rule, yields an empty string, so a
  // later find gives npos and the expectation fails instead of crashing.
  std::string StyleOf(const pugi::xml_node& n) const {
    auto it = classes.find(n.attribute("class").value());
    return it == classes.end() ? std::string() : it->second;
  }
};

// Returned through a pointer because pugi::xml_document cannot be copied; the document keeps a
// fixed address, so nodes taken from it stay valid.
std::unique_ptr<Parsed> Translate(const std::string& emf) {
  auto p = std::make_unique<Parsed>();
  const SvgPicture svg = EmfToSvg(emf, FontService::Shared());
  p->markup = svg.markup;
  p->error = svg.error;
  const pugi::xml_parse_result ok = p->doc.load_string(svg.markup.c_str());
  EXPECT_TRUE(ok) << ok.description() << "\n" << svg.markup;
  // With no root or no style child pugixml gives empty nodes, and the text is "", leaving the
  // class map empty.
  const std::string css = p->doc.child("svg").child("style").text().get();
  // For ".s3{fill:red;}" the first group is "s3" and the second "fill:red;", stored as
  // classes["s3"]; a body cannot contain "}".
  static const std::regex rule(R"(\.(s\d+)\{([^}]*)\})");
  for (auto it = std::sregex_iterator(css.begin(), css.end(), rule); it != std::sregex_iterator(); ++it)
    p->classes[(*it)[1]] = (*it)[2];
  return p;
}

// Coordinates, lengths, points and path data are plain numbers: SVG allows no unit there.
void ExpectUnitless(const Parsed& p) {
  // One or more decimals separated by single spaces, such as "10" or "10.5 12 13.25"; "10px" or
  // "1e9" do not match.
  static const std::regex numbers(R"(-?\d+(\.\d+)?( -?\d+(\.\d+)?)*)");
  // Allows only M, L, C, Z, decimals, spaces and commas, so it fits both "M10,60 L30,50" and
  // polyline points such as "0,-3.78 3.78,-3.78".
  static const std::regex path(R"(([MLCZ]|-?\d+(\.\d+)?|[ ,])*)");
  for (const pugi::xpath_node& n : p.doc.select_nodes("//*")) {
    const std::string element = n.node().name();
    for (const pugi::xml_attribute& a : n.node().attributes()) {
      const std::string name = a.name(), value = a.value();
      const bool geometry = name == "x" || name == "y" || name == "width" || name == "height" || name == "cx" ||
                            name == "cy" || name == "rx" || name == "ry";
      // The root svg element's width and height are left out of the check.
      if (geometry && element != "svg") {
        EXPECT_TRUE(std::regex_match(value, numbers)) << element << " " << name << "=" << value;
      }
      if (name == "d" || name == "points") {
        EXPECT_TRUE(std::regex_match(value, path)) << name << "=" << value;
      }
    }
  }
}

TEST(EmfToSvg, ShapesBecomeElementsWithSharedClasses) {
  const auto p = Translate(Metafile([](Canvas& c) {
    c.SetPen({kBlack, 1});
    c.SetBrush({{255, 0, 0}, BrushStyle::kSolid});
    c.DrawRectangle({10, 10, 50, 40});
    c.DrawRectangle({60, 10, 90, 40});  // same pen and brush: the same class
    c.SetBrush({{0, 0, 255}, BrushStyle::kSolid});
    c.DrawRectangle({100, 10, 140, 40});  // another brush colour: a new class
    c.DrawEllipse({150, 10, 190, 40});
    const PointF zigzag[] = {{10, 60}, {30, 50}, {50, 60}};
    c.DrawPolyline(zigzag);
  }));
  ASSERT_TRUE(p->error.empty()) << p->error;
  const auto rects = p->All("rect");
  ASSERT_EQ(rects.size(), 3u);
  // Equal pen and brush must reuse one class name; the new brush colour must not.
  EXPECT_EQ(std::string(rects[0].attribute("class").value()), rects[1].attribute("class").value());
  EXPECT_NE(std::string(rects[0].attribute("class").value()), rects[2].attribute("class").value());
  // From {10, 10, 50, 40}: x is the left edge 10 and width is 50 - 10 = 40.
  EXPECT_EQ(rects[0].attribute("x").as_double(), 10);
  EXPECT_EQ(rects[0].attribute("width").as_double(), 40);
  EXPECT_NE(p->StyleOf(rects[0]).find("fill:red;fill-rule:evenodd;stroke:black;stroke-width:1"), std::string::npos);
  EXPECT_NE(p->StyleOf(rects[2]).find("fill:blue"), std::string::npos);
  ASSERT_EQ(p->All("ellipse").size(), 1u);
  // The ellipse box {150, 10, 190, 40} is 40 wide, so rx is 20.
  EXPECT_EQ(p->All("ellipse")[0].attribute("rx").as_double(), 20);
  // The player draws poly records as paths.
  ASSERT_EQ(p->All("path").size(), 1u);
  // The three zigzag points become one move and two line segments.
  EXPECT_EQ(std::string(p->All("path")[0].attribute("d").value()), "M10,60 L30,50 L50,60");
  EXPECT_NE(p->StyleOf(p->All("path")[0]).find("fill:none"), std::string::npos);
  ExpectUnitless(*p);
}

TEST(EmfToSvg, NullPenAndNullBrushLeaveTheirPropertiesOut) {
  const auto p = Translate(Metafile([](Canvas& c) {
    c.SetPen({kBlack, 2, PenStyle::kNull});
    c.SetBrush({{0, 128, 0}, BrushStyle::kSolid});
    c.DrawRectangle({10, 10, 50, 40});
    c.SetPen({kBlack, 2, PenStyle::kDash});
    c.SetBrush({kWhite, BrushStyle::kClear});
    c.DrawRectangle({60, 10, 90, 40});
  }));
  const auto rects = p->All("rect");
  ASSERT_EQ(rects.size(), 2u);
  // The whole rule is pinned: the null pen gives "stroke:none", and the colour 0,128,0 is written
  // by name.
  EXPECT_EQ(p->StyleOf(rects[0]), "fill:green;fill-rule:evenodd;stroke:none;");
  const std::string dashed = p->StyleOf(rects[1]);
  // A clear brush puts "fill:none" first and drops fill-rule entirely.
  EXPECT_EQ(dashed.find("fill:none;stroke:black;stroke-width:2;"), 0u) << dashed;
  EXPECT_EQ(dashed.find("fill-rule"), std::string::npos);
  EXPECT_NE(dashed.find("stroke-dasharray:12 4"), std::string::npos) << dashed;
}

TEST(EmfToSvg, HatchedBrushFillsWithAPattern) {
  const auto p = Translate(Metafile([](Canvas& c) {
    c.SetPen({kBlack, 0, PenStyle::kNull});
    c.SetBrush({{200, 0, 0}, BrushStyle::kDiagonalCross});
    c.DrawRectangle({10, 10, 50, 40});
  }));
  const auto patterns = p->All("pattern");
  ASSERT_EQ(patterns.size(), 1u);
  // The diagonal cross is expected as a tile 6 wide, rotated 45 degrees, holding two lines.
  EXPECT_EQ(std::string(patterns[0].attribute("width").value()), "6");
  EXPECT_EQ(std::string(patterns[0].attribute("patternTransform").value()), "rotate(45)");
  EXPECT_EQ(std::distance(patterns[0].children("line").begin(), patterns[0].children("line").end()), 2);
  const std::string id = patterns[0].attribute("id").value();
  // rfind with position 0 returning 0 is a starts-with test.
  EXPECT_EQ(id.rfind("SVGUID", 0), 0u);
  EXPECT_NE(p->StyleOf(p->All("rect")[0]).find("fill:url(#" + id + ")"), std::string::npos);
}

TEST(EmfToSvg, PathsAndCurves) {
  const auto p = Translate(Metafile([](Canvas& c) {
    Path path;
    path.MoveTo({10, 50}).CurveTo({20, 10}, {40, 90}, {50, 50}).LineTo({50, 80}).Close();
    c.DrawPath(path, PathPaint::kFill);
    c.DrawArc({60, 10, 100, 50}, 0, 180);
  }));
  const auto paths = p->All("path");
  ASSERT_EQ(paths.size(), 2u);
  // CurveTo becomes C and Close becomes Z, in drawing order.
  EXPECT_EQ(std::string(paths[0].attribute("d").value()), "M10,50 C20,10 40,90 50,50 L50,80 Z");
  EXPECT_NE(p->StyleOf(paths[0]).find("stroke:none"), std::string::npos);
  // The arc is checked only for containing a cubic segment, not for its exact points.
  EXPECT_NE(std::string(paths[1].attribute("d").value()).find("C"), std::string::npos);
  EXPECT_NE(p->StyleOf(paths[1]).find("fill:none"), std::string::npos);
  ExpectUnitless(*p);
}

TEST(EmfToSvg, TextKeepsItsCharactersAndTheirPlaces) {
  const auto p = Translate(Metafile([](Canvas& c) {
    Font font;
    font.height = 16;
    font.color = {0, 0, 128};
    c.SetFont(font);
    // Leading and doubled spaces plus XML special characters: the parsed text equals the input
    // only if the translator escapes them and keeps spaces.
    c.DrawText({10, 10}, " a  b & <c>");
  }));
  const auto texts = p->All("text");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(std::string(texts[0].text().get()), " a  b & <c>");
  EXPECT_EQ(std::string(texts[0].attribute("xml:space").value()), "preserve");
  // One position per character, growing left to right.
  std::vector<double> xs;
  // The x attribute holds one number per character, 11 for " a  b & <c>".
  std::istringstream in(texts[0].attribute("x").value());
  for (double v; in >> v;) xs.push_back(v);
  ASSERT_EQ(xs.size(), 11u);
  EXPECT_NEAR(xs[0], 10, 0.1);
  // is_sorted allows equal neighbours, so characters may share a position.
  EXPECT_TRUE(std::is_sorted(xs.begin(), xs.end()));
  const std::string style = p->StyleOf(texts[0]);
  EXPECT_NE(style.find("fill:navy"), std::string::npos) << style;
  EXPECT_NE(style.find("font-size:16px"), std::string::npos) << style;
  EXPECT_NE(style.find("font-family:'"), std::string::npos) << style;
}

TEST(EmfToSvg, TurnedTextCarriesItsTransform) {
  const auto p = Translate(Metafile([](Canvas& c) {
    c.SetTransform(Matrix::Rotation(90).Then(Matrix::Translation(50, 80)));
    c.DrawText({0, 0}, "Up");
  }));
  const auto texts = p->All("text");
  ASSERT_EQ(texts.size(), 1u);
  const std::string transform = texts[0].attribute("transform").value();
  // Only the rotation part of the matrix is fixed; the translation numbers after it are not
  // checked.
  EXPECT_EQ(transform.rfind("matrix(0 -1 1 0 ", 0), 0u) << transform;
}

TEST(EmfToSvg, GlyphNumbersBecomeOutlines) {
  const auto p = Translate(Metafile([](Canvas& c) { c.DrawText({10, 10}, "Hi"); }, 200, 100,
                                    EmfCanvas::TextMode::kGlyphIndices));
  // In glyph-index mode no text element appears, only one outline path whose data is longer than
  // 40 characters.
  EXPECT_TRUE(p->All("text").empty());
  const auto paths = p->All("path");
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_GT(std::string(paths[0].attribute("d").value()).size(), 40u);
  EXPECT_NE(p->StyleOf(paths[0]).find("fill:black;fill-rule:nonzero;stroke:none"), std::string::npos);
}

TEST(EmfToSvg, PicturesAreEmbeddedPng) {
  // A 4 by 2 image drawn into a 20 by 10 box, so it must be stretched: width 20 and
  // preserveAspectRatio "none".
  const auto p = Translate(Metafile([](Canvas& c) { c.DrawBitmap({10, 10, 30, 20}, Image(4, 2, 0xFFFF0000u)); }));
  const auto images = p->All("image");
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(std::string(images[0].attribute("href").value()).rfind("data:image/png;base64,iVBOR", 0), 0u);
  EXPECT_EQ(images[0].attribute("width").as_double(), 20);
  EXPECT_EQ(std::string(images[0].attribute("preserveAspectRatio").value()), "none");
}

TEST(EmfToSvg, ClipInsideAClipIsTheirIntersection) {
  const auto p = Translate(Metafile([](Canvas& c) {
    c.IntersectClipRect({0, 0, 100, 100});
    c.IntersectClipRect({50, 0, 150, 100});
    c.DrawRectangle({0, 0, 200, 100});
    c.ResetClip();
    c.DrawRectangle({0, 0, 10, 10});
  }));
  const auto clips = p->All("clipPath");
  ASSERT_EQ(clips.size(), 2u);
  const std::string first = clips[0].attribute("id").value(), second = clips[1].attribute("id").value();
  // The second clip path is itself clipped by the first, which is how the nested clips intersect.
  EXPECT_EQ(std::string(clips[1].attribute("clip-path").value()), "url(#" + first + ")");
  const auto rects = p->All("rect");
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_EQ(std::string(rects[0].attribute("clip-path").value()), "url(#" + second + ")");
  // After ResetClip the next rectangle carries no clip at all.
  EXPECT_TRUE(rects[1].attribute("clip-path").empty());
}

// A metafile made record by record in a metric mapping mode, as other programs write them.
std::string HighMetricLine() {
  EmfRecordWriter w({0, 0, 1000, 1000}, {1920, 960}, {508, 254}, u"metric");
  // In this mode one logical unit is 0.01 mm, so the 100-unit line drawn below is one millimetre
  // long.
  w.SetMapMode(emf::kMmHiMetric);
  w.ExtCreatePen(1, emf::kPsGeometric, 10, 0);
  w.SelectObject(1);
  w.MoveToEx({0, -100});
  w.LineTo({100, -100});  // 100 × 0.01 mm: one millimetre
  return w.Finish({0, 0, 38, 38}, 2);
}

TEST(EmfToSvg, MetricMappingGivesPlainNumbers) {
  const auto p = Translate(HighMetricLine());
  ASSERT_TRUE(p->error.empty()) << p->error;
  // MoveToEx followed by LineTo comes out as one polyline, not as a path.
  const auto lines = p->All("polyline");
  ASSERT_EQ(lines.size(), 1u);
  const std::string points = lines[0].attribute("points").value();
  float x0, y0, x1, y1;
  ASSERT_EQ(std::sscanf(points.c_str(), "%f,%f %f,%f", &x0, &y0, &x1, &y1), 4) << points;
  // One millimetre at 96 pixels per inch is 96 / 25.4, about 3.78.
  EXPECT_NEAR(x1 - x0, 96 / 25.4, 0.01);  // one millimetre at 96 pixels per inch
  ExpectUnitless(*p);
}

TEST(EmfToSvg, MalformedMetafilesGiveWellFormedSvg) {
  // A valid one-rectangle metafile; the cases below cut 30 or 20 bytes off its end.
  const std::string good = Metafile([](Canvas& c) { c.DrawRectangle({10, 10, 50, 40}); });
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"not a metafile", "hello"},
      {"cut in the middle of the records", good.substr(0, good.size() - 30)},
      {"without its end record", good.substr(0, good.size() - 20)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto p = Translate(c.bytes);
    // Each broken input must report an error and still give markup with an svg root.
    EXPECT_FALSE(p->error.empty());
    EXPECT_TRUE(p->Root());
  }
}

TEST(EmfToSvg, FarCoordinatesStayFiniteNumbers) {
  const auto p = Translate(Metafile([](Canvas& c) {
    // A scale of 1e200 pushes coordinates past float range; x must stay within 1e9 and no "inf" or
    // "nan" text may appear.
    c.SetTransform(Matrix::Scaling(1e200, 1e200));
    c.DrawRectangle({1, 1, 2, 2});
  }));
  for (const auto& r : p->All("rect")) EXPECT_LE(std::abs(r.attribute("x").as_double()), 1e9);
  EXPECT_EQ(p->markup.find("inf"), std::string::npos);
  EXPECT_EQ(p->markup.find("nan"), std::string::npos);
}

TEST(EmfToSvg, EmbeddedPicturesShareThePageStyleSheet) {
  const std::string emf = Metafile([](Canvas& c) {
    c.SetBrush({{255, 0, 0}, BrushStyle::kSolid});
    c.DrawRectangle({10, 10, 50, 40});
  });
  // Both translations write their classes into this one sheet instead of emitting a style element.
  TfrxCSS css;
  SvgPictureOptions options;
  options.linear_barcode = true;
  const SvgPicture a = EmfToSvg(emf, FontService::Shared(), css, 120.5, 60, options);
  const SvgPicture b = EmfToSvg(emf, FontService::Shared(), css, 120.5, 60, options);
  EXPECT_EQ(css.Count(), 1u);  // one class for both pictures
  EXPECT_EQ(a.markup.find("<style"), std::string::npos);
  // The root takes the given 120.5 by 60 rather than the 200 by 100 canvas, and linear_barcode
  // adds shape-rendering crispEdges.
  EXPECT_EQ(a.markup.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"120.5\" height=\"60\" "
                           "viewBox=\"0 0 120.5 60\" shape-rendering=\"crispEdges\">",
                           0),
            0u)
      << a.markup;
  // Equal markup shows the second translation reused the class name the first one added.
  EXPECT_EQ(a.markup, b.markup);
}

}  // namespace
}  // namespace rs::engine
