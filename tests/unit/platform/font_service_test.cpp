/*
 * Checks how FontService turns a font request (family, size, bold, italic) into an installed face.
 * Windows family names must map to installed substitutes, and missing bold or italic styles are
 * flagged as synthesised. It also checks the metrics read from a face, the raw file bytes together
 * with the collection index, the errors raised for unreadable fonts or a missing site
 * configuration, one shared face per family across threads, and bounded caches that still give the
 * same faces after thousands of distinct requests. Most tests use the process-wide `Shared()`
 * instance, and the concurrency and cache tests build their own instance so they start empty.
 */
#include "platform/fonts/font_service.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/fonts/text_shaper.h"

namespace rs {
namespace {

// Describes one Windows-style request and the family it must resolve to, and the requested style
// doubles as the style the face must actually have.
struct FamilyCase {
  const char* requested;
  bool bold;
  bool italic;
  const char* family;  // installed family the request must resolve to
};

TEST(FontServiceTest, WindowsFamiliesResolveToInstalledSubstitutes) {
  const FamilyCase cases[] = {
      {"Arial", false, false, "Liberation Sans"},
      {"Arial", true, true, "Liberation Sans"},
      {"Times New Roman", false, false, "Liberation Serif"},
      {"Courier New", true, false, "Liberation Mono"},
      {"Tahoma", false, false, "DejaVu Sans"},
      {"PMingLiU", false, false, "WenQuanYi Micro Hei"},
      {"MingLiU", false, false, "WenQuanYi Micro Hei"},
      {"Microsoft JhengHei", false, false, "WenQuanYi Micro Hei"},
      {"新細明體", false, false, "WenQuanYi Micro Hei"},
  };
  // The shared instance keeps its answers between tests, so these cases may be served from its
  // cache.
  FontService& fonts = FontService::Shared();
  for (const FamilyCase& c : cases) {
    SCOPED_TRACE(c.requested);
    FontRequest request{c.requested, 10, c.bold, c.italic};
    ResolvedFont font = fonts.Resolve(request);
    EXPECT_EQ(font.face->FamilyName(), c.family);
    // Each family listed has a real bold face, so `IsBold` must match the request.
    EXPECT_EQ(font.face->IsBold(), c.bold);
    // Because a real bold face exists, bold must never be faked for these requests.
    EXPECT_FALSE(font.synthetic_bold);
  }
}

TEST(FontServiceTest, StylesMissingFromTheFamilyAreSynthesised) {
  // The substitute family has no bold or italic face, so both styles must be flagged as
  // synthesised on the regular face.
  ResolvedFont font = FontService::Shared().Resolve({"PMingLiU", 10, true, true});
  EXPECT_EQ(font.face->FamilyName(), "WenQuanYi Micro Hei");
  EXPECT_TRUE(font.synthetic_bold);
  EXPECT_TRUE(font.synthetic_italic);
}

TEST(FontServiceTest, MetricsOfLiberationSans) {
  ResolvedFont font = FontService::Shared().Resolve({"Arial"});
  const FontMetrics& m = font.face->Metrics();
  EXPECT_EQ(m.units_per_em, 2048);
  EXPECT_EQ(m.win_ascent, 1854);  // metric-compatible with Arial: same cell as on Windows
  EXPECT_EQ(m.win_descent, 434);
  // Internal leading is the cell height minus the em, which here is 1854 + 434 − 2048 = 240 units.
  EXPECT_EQ(m.internal_leading, 1854 + 434 - 2048);
  EXPECT_GT(m.ascent, 0);
  EXPECT_LT(m.descent, 0);
  EXPECT_GT(m.cap_height, 1300);
  EXPECT_LT(m.cap_height, 1500);
  EXPECT_LT(m.bbox_left, 0);
  EXPECT_GT(m.bbox_top, m.win_ascent / 2);
  EXPECT_EQ(m.weight, 400);
  // The nonsymbolic flag must be set, while the fixed-pitch and italic flags must be clear for
  // this proportional upright face.
  EXPECT_EQ(m.flags & (kFontNonsymbolic | kFontFixedPitch | kFontItalic), kFontNonsymbolic);
  EXPECT_EQ(font.face->PostScriptName(), "LiberationSans");

  const FontMetrics& italic = FontService::Shared().Resolve({"Arial", 10, false, true}).face->Metrics();
  // The italic angle is negative for a forward slant, and more than 5 degrees rules out a face
  // that is only nearly upright.
  EXPECT_LT(italic.italic_angle, -5);
  EXPECT_TRUE(italic.flags & kFontItalic);
  EXPECT_TRUE(FontService::Shared().Resolve({"Courier New"}).face->Metrics().flags & kFontFixedPitch);
}

TEST(FontServiceTest, RawDataIsTheWholeFileWithFaceIndex) {
  ResolvedFont single = FontService::Shared().Resolve({"Arial"});
  EXPECT_FALSE(single.face->IsCollection());
  // The bytes 00 01 00 00 are the sfnt version of a single TrueType font, so the data is the whole
  // file and not just one table.
  EXPECT_EQ(single.face->FileData().substr(0, 4), std::string("\0\1\0\0", 4));

  ResolvedFont cjk = FontService::Shared().Resolve({"PMingLiU"});
  EXPECT_TRUE(cjk.face->IsCollection());
  // "ttcf" opens a font collection, and the face index then picks which face inside the file is
  // meant.
  EXPECT_EQ(cjk.face->FileData().substr(0, 4), "ttcf");
  EXPECT_GE(cjk.face->FaceIndex(), 0);
}

TEST(FontServiceTest, UnreadableFontFileIsAnError) {
  // A missing file and a file that exists but is not a font must both raise FontError.
  EXPECT_THROW(FontService::Shared().Face("/nonexistent/font.ttf", 0), FontError);
  EXPECT_THROW(FontService::Shared().Face("/etc/hostname", 0), FontError);
}

TEST(FontServiceTest, SiteConfigurationFileIsLoadedOrRejected) {
  // An explicitly named configuration file that cannot be read is an error, and the service does
  // not start without it.
  EXPECT_THROW(FontService(FontService::Options{"/nonexistent/fonts.conf"}), FontError);
}

TEST(FontServiceTest, ConcurrentResolutionSharesOneFace) {
  std::vector<std::shared_ptr<const FontFace>> faces(8);
  std::vector<std::thread> threads;
  // A private instance starts with an empty cache, so all eight threads race to load the same face
  // for the first time.
  FontService fonts;
  for (std::size_t i = 0; i < faces.size(); ++i) {
    threads.emplace_back([&, i] {
      // Each thread records the face it got, so the test can check that only one object was
      // created.
      faces[i] = fonts.Resolve({"Times New Roman"}).face;
      // Measuring text with CJK characters also runs fallback lookup concurrently with the other
      // threads.
      MeasureText(fonts, {"Times New Roman"}, "concurrent 中文", 12);
    });
  }
  for (auto& t : threads) t.join();
  // Pointer equality proves the threads shared one loaded face rather than loading copies.
  for (auto& face : faces) EXPECT_EQ(face, faces[0]);
}

// Templates may ask for any number of family names and sizes: the service's answers are bounded
// and emptied when full, and what it answers after that is what it answered before.
TEST(FontServiceTest, ManyDistinctRequestsKeepAnsweringWithTheSameFaces) {
  FontService fonts;
  // These faces are taken before the flood of requests, so that the answers after the caches are
  // emptied can be compared with them.
  const ResolvedFont arial = fonts.Resolve({"Arial", 10});
  // The character is not in Arial, so fallback must pick a different face, and the next line
  // asserts that.
  const ResolvedFont fallback = fonts.FallbackFor({"Arial", 10}, U'中');
  ASSERT_NE(fallback.face, arial.face);
  for (int i = 0; i < 5000; ++i) {
    // Sizes 4.0, 4.1, 4.2 and so on make every request distinct, and half of them use unknown
    // family names.
    const double size = 4 + i * 0.1;
    fonts.Resolve({i % 2 ? "Arial" : "No Such Family " + std::to_string(i), size});
    if (i % 10 == 0) fonts.FallbackFor({"Arial", size}, U'中');
  }
  // 5000 distinct code points fill the fallback cache as well as the family cache.
  for (char32_t c = 0x4E00; c < 0x4E00 + 5000; ++c) fonts.FallbackFor({"Arial", 10}, c);
  EXPECT_EQ(fonts.Resolve({"Arial", 10}).face, arial.face);
  EXPECT_EQ(fonts.FallbackFor({"Arial", 10}, U'中').face, fallback.face);
  // Arial has 'x', so the fallback for it is Arial itself.
  EXPECT_EQ(fonts.FallbackFor({"Arial", 10}, U'x').face, arial.face);
}

}  // namespace
}  // namespace rs
