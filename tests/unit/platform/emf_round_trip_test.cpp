/*
 * Tests the EMF canvas and player together. The same test scene is drawn straight onto a raster
 * canvas, and it is also recorded into a metafile in each text mode and replayed by EmfPlayer onto
 * a raster canvas. The two images must nearly match, and a doubled destination must scale the
 * drawing. RecordTypes walks the record list by each record's size field to check which record
 * types the canvas writes, including 32-bit records for large coordinates and font records for
 * fallback faces. The last tests damage a good metafile, or splice one hand-built record between
 * its header and an EOF record, and require a MetafileError whose offset points at the bad record.
 */
#include <gtest/gtest.h>

#include "platform/canvas/emf_canvas.h"
#include "platform/canvas/emf_player.h"
#include "platform/canvas/emf_records.h"
#include "platform/bytes/byte_order.h"
#include "platform/canvas/raster_canvas.h"
#include "platform/fonts/font_service.h"
#include "test_scene.h"

namespace rs {
namespace {

using test::kSceneHeight;
using test::kSceneWidth;

std::string SceneMetafile(EmfCanvas::TextMode mode) {
  EmfCanvas canvas(FontService::Shared(), kSceneWidth, kSceneHeight, {mode, "round trip"});
  test::DrawScene(canvas);
  return canvas.Finish();
}

Image Played(const std::string& emf, int width = kSceneWidth, int height = kSceneHeight) {
  RasterCanvas raster(FontService::Shared(), width, height);
  // The destination rectangle covers the whole raster, so a raster twice the scene size draws the
  // frame at twice the scale.
  EmfPlayer(emf).Play(raster, {0, 0, static_cast<double>(width), static_cast<double>(height)});
  return raster.ToImage();
}

Image Direct() {
  RasterCanvas raster(FontService::Shared(), kSceneWidth, kSceneHeight);
  test::DrawScene(raster);
  return raster.ToImage();
}

// Types of the records of a metafile, in order.
std::vector<std::uint32_t> RecordTypes(const std::string& emf) {
  std::vector<std::uint32_t> types;
  // Each record starts with its type and then its size in bytes, and that size is the step to the
  // next record.
  for (std::size_t pos = 0; pos + 8 <= emf.size(); pos += GetU32(emf, pos + 4)) {
    types.push_back(GetU32(emf, pos));
    // A zero size would leave pos in place forever, so the walk stops after recording that
    // record's type.
    if (GetU32(emf, pos + 4) == 0) break;
  }
  return types;
}

TEST(EmfRoundTripTest, PlayedMetafileLooksLikeTheDirectDrawing) {
  Image direct = Direct();
  test::KeepForViewing(direct, "scene_direct");
  for (auto mode : {EmfCanvas::TextMode::kGlyphIndices, EmfCanvas::TextMode::kCharacters}) {
    SCOPED_TRACE(mode == EmfCanvas::TextMode::kGlyphIndices ? "glyph indices" : "characters");
    const std::string emf = SceneMetafile(mode);
    test::KeepBytesForViewing(emf, mode == EmfCanvas::TextMode::kGlyphIndices ? "scene_glyphs.emf" : "scene_chars.emf");
    Image played = Played(emf);
    test::KeepForViewing(played, mode == EmfCanvas::TextMode::kGlyphIndices ? "scene_emf_glyphs" : "scene_emf_chars");
    test::Difference d = test::Compare(direct, played);
    // The replay may differ slightly from the direct drawing: the mean difference must stay under
    // 1.5 and the share of large differences under 0.4 %.
    EXPECT_LT(d.mean, 1.5);
    EXPECT_LT(d.share_large, 0.004);
  }
}

TEST(EmfRoundTripTest, PlayerStretchesTheFrameOntoTheDestination) {
  Image direct = Direct();
  Image doubled = Played(SceneMetafile(EmfCanvas::TextMode::kGlyphIndices), 2 * kSceneWidth, 2 * kSceneHeight);
  // The solid yellow rectangle (120,30)-(200,80) lands at twice its coordinates.
  EXPECT_EQ(doubled.At(2 * 160, 2 * 55), direct.At(160, 55));
  // The point (160,55) lies inside the rectangle, so at double size it is read at (320,110) and
  // must keep its yellow.
  EXPECT_EQ(doubled.At(2 * 160, 2 * 55), Argb(255, 255, 220, 0));
  // (110,55) lies left of the rectangle's edge at x = 120, so its doubled position (220,110) stays
  // white.
  EXPECT_EQ(doubled.At(2 * 110, 2 * 55), Argb(255, 255, 255, 255));
}

TEST(EmfRoundTripTest, WritesTheStandardRecords) {
  std::string emf = SceneMetafile(EmfCanvas::TextMode::kGlyphIndices);
  std::vector<std::uint32_t> types = RecordTypes(emf);
  ASSERT_FALSE(types.empty());
  EXPECT_EQ(types.front(), emf::kHeader);
  EXPECT_EQ(types.back(), emf::kEof);
  auto has = [&](std::uint32_t type) { return std::find(types.begin(), types.end(), type) != types.end(); };
  for (std::uint32_t type : {emf::kSetMapMode, emf::kSetWindowExtEx, emf::kSetViewportExtEx, emf::kExtCreatePen,
                             emf::kCreateBrushIndirect, emf::kExtCreateFontIndirectW, emf::kSelectObject,
                             emf::kPolyline16, emf::kPolygon16, emf::kRectangle, emf::kEllipse, emf::kArc,
                             emf::kBeginPath, emf::kEndPath, emf::kStrokeAndFillPath, emf::kExtTextOutW,
                             emf::kStretchDiBits, emf::kSaveDc, emf::kRestoreDc, emf::kIntersectClipRect,
                             emf::kSetWorldTransform}) {
    EXPECT_TRUE(has(type)) << "record type " << type;
  }
  // Header: signature, total size and record count agree with the bytes.
  EXPECT_EQ(GetU32(emf, 40), emf::kSignature);
  // The header record holds the signature at offset 40, the file's total size in bytes at 48 and
  // its record count at 52; that count includes the header and EOF records.
  EXPECT_EQ(GetU32(emf, 48), emf.size());
  EXPECT_EQ(GetU32(emf, 52), types.size());
  EmfPlayer player(emf);
  // The frame stored in the header, read back in pixels, must match the scene size within 0.05.
  EXPECT_NEAR(player.FramePixels().Width(), kSceneWidth, 0.05);
  EXPECT_NEAR(player.FramePixels().Height(), kSceneHeight, 0.05);
  EXPECT_GT(player.Header().handles, 3);
}

TEST(EmfRoundTripTest, LargeCoordinatesUseThe32BitRecords) {
  EmfCanvas canvas(FontService::Shared(), 5000, 100);
  PointF far[] = {{10, 10}, {4900, 90}};
  // The second point sits at x = 4900 on a 5000-wide canvas; the test requires the 32-bit Polyline
  // record and no Polyline16 record.
  canvas.DrawPolyline(far);
  std::vector<std::uint32_t> types = RecordTypes(canvas.Finish());
  EXPECT_NE(std::find(types.begin(), types.end(), emf::kPolyline), types.end());
  EXPECT_EQ(std::find(types.begin(), types.end(), emf::kPolyline16), types.end());
}

TEST(EmfRoundTripTest, GlyphIndicesKeepTheFallbackFace) {
  EmfCanvas canvas(FontService::Shared(), 200, 40);
  Font font;
  font.height = 20;
  canvas.SetFont(font);
  canvas.DrawText({0, 0}, "A 中");
  std::string emf = canvas.Finish();
  // Two runs: the Latin one in Liberation Sans, the Chinese one in the CJK face, each with a font
  // record named after the face its glyph ids belong to.
  std::string as_text;
  // Dropping zero bytes turns the UTF-16LE face names in the font records into plain ASCII strings
  // that find can match.
  for (char c : emf) {
    if (c) as_text += c;
  }
  EXPECT_NE(as_text.find("Liberation Sans"), std::string::npos);
  EXPECT_NE(as_text.find("WenQuanYi Micro Hei"), std::string::npos);
}

struct BadInput {
  const char* name;
  std::function<std::string(std::string)> damage;
  std::size_t offset;  // expected error offset; npos: any
};

TEST(EmfPlayerTest, RejectsMalformedMetafilesWithTheOffset) {
  const std::string good = SceneMetafile(EmfCanvas::TextMode::kGlyphIndices);
  // The header record's size field at offset 4 gives where the first record after the header
  // begins.
  const std::size_t first_record = GetU32(good, 4);
  // An empty or unreadable file fails at 0; a header with nothing after it fails at first_record,
  // where the next record was due; a cut end may fail at any offset.
  const BadInput cases[] = {
      {"empty", [](std::string) { return std::string(); }, 0},
      {"garbage", [](std::string) { return std::string(200, 'x'); }, 0},
      {"header only", [&](std::string s) { return s.substr(0, first_record); }, first_record},
      {"cut in a record", [&](std::string s) { return s.substr(0, first_record + 6); }, first_record},
      {"cut before the end", [](std::string s) { return s.substr(0, s.size() - 20); }, std::string::npos},
      {"record size zero", [&](std::string s) { PatchU32(s, first_record + 4, 0); return s; }, first_record},
      {"record size odd", [&](std::string s) { PatchU32(s, first_record + 4, 13); return s; }, first_record},
      {"record past the end", [&](std::string s) { PatchU32(s, first_record + 4, 0x7FFFFFF0); return s; }, first_record},
  };
  for (const BadInput& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bad = c.damage(good);
    try {
      RasterCanvas raster(FontService::Shared(), 50, 50);
      EmfPlayer(bad).Play(raster, {0, 0, 50, 50});
      ADD_FAILURE() << "no error";
    } catch (const MetafileError& e) {
      if (c.offset != std::string::npos) {
        EXPECT_EQ(e.Offset(), c.offset) << e.what();
      }
      // Every message must give the position in the words "at byte", whether or not a particular
      // offset is required.
      EXPECT_NE(std::string(e.what()).find("at byte"), std::string::npos);
    }
  }
}

// Record builders for damaged single records: header of the good file, one record, EOF.
std::string WithRecord(const std::string& good, const std::string& record) {
  // The good file's header record is copied, then the given record follows, then a 20-byte EOF
  // record: type, size, no palette entries, palette offset 16, and the size repeated at the end.
  std::string out = good.substr(0, GetU32(good, 4)) + record;
  PutU32(out, emf::kEof);
  PutU32(out, 20);
  PutU32(out, 0);
  PutU32(out, 16);
  PutU32(out, 20);
  return out;
}

std::string Record(std::uint32_t type, std::initializer_list<std::uint32_t> words) {
  std::string r;
  PutU32(r, type);
  // The size field counts the 8 bytes of type and size plus 4 bytes per word.
  PutU32(r, static_cast<std::uint32_t>(8 + 4 * words.size()));
  for (std::uint32_t w : words) PutU32(r, w);
  return r;
}

TEST(EmfPlayerTest, RejectsRecordsWhoseFieldsPointOutside) {
  const std::string good = SceneMetafile(EmfCanvas::TextMode::kGlyphIndices);
  // at is where the spliced record starts, right after the copied header, and every case must be
  // reported at that offset.
  const std::size_t at = GetU32(good, 4);
  // The Polyline16 record is 32 bytes, yet after its four bounds words it claims 1000000 points;
  // the Polygon count of 0xFFFFFFFF is large enough to overflow a byte size computed from it.
  const std::pair<const char*, std::string> cases[] = {
      {"polyline count beyond the record", Record(emf::kPolyline16, {0, 0, 0, 0, 1000000, 0})},
      {"polygon count overflowing", Record(emf::kPolygon, {0, 0, 0, 0, 0xFFFFFFFF})},
      {"text string outside", Record(emf::kExtTextOutW, {0, 0, 0, 0, 2, 0, 0, 0, 0, 50, 0x7FFFFFF0, 0, 0, 0, 0, 0, 0})},
      {"bitmap header outside", Record(emf::kStretchDiBits, {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 80, 40, 120, 4, 0, 0, 1, 1})},
      {"object handle out of range", Record(emf::kSelectObject, {60000})},
      {"truncated pen", Record(emf::kExtCreatePen, {1, 0})},
  };
  for (const auto& [name, record] : cases) {
    SCOPED_TRACE(name);
    RasterCanvas raster(FontService::Shared(), 50, 50);
    try {
      EmfPlayer(WithRecord(good, record)).Play(raster, {0, 0, 50, 50});
      ADD_FAILURE() << "no error";
    } catch (const MetafileError& e) {
      EXPECT_EQ(e.Offset(), at) << e.what();
    }
  }
}

}  // namespace
}  // namespace rs
