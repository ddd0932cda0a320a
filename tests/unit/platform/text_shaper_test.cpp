#include "platform/fonts/text_shaper.h"

#include <gtest/gtest.h>

#include "platform/fonts/font_service.h"

namespace rs {
namespace {

FontService& Fonts() { return FontService::Shared(); }

TEST(TextShaperTest, LatinTextIsOneRunWithAdvancesOfTheFace) {
  ShapedText shaped = ShapeText(Fonts(), {"Arial"}, "Hello", 2048);
  ASSERT_EQ(shaped.runs.size(), 1u);
  const GlyphRun& run = shaped.runs[0];
  EXPECT_EQ(run.font.face->FamilyName(), "Liberation Sans");
  ASSERT_EQ(run.glyphs.size(), 5u);
  // At an em of 2048 units the advances are the face's own design units.
  double sum = 0;
  for (std::size_t i = 0; i < run.glyphs.size(); ++i) {
    EXPECT_EQ(run.glyphs[i].cluster, i);
    sum += run.glyphs[i].x_advance;
  }
  EXPECT_DOUBLE_EQ(shaped.width, sum);
  EXPECT_EQ(run.glyphs[0].x_advance, run.font.face->GlyphAdvance(run.font.face->GlyphOf('H')));
  EXPECT_EQ(run.glyphs[0].x_advance, 1479);  // Arial's "H" is 1479 units wide: metric compatibility
}

TEST(TextShaperTest, WidthScalesWithTheEmSize) {
  double small = MeasureText(Fonts(), {"Times New Roman"}, "Scaling text", 10);
  double large = MeasureText(Fonts(), {"Times New Roman"}, "Scaling text", 40);
  EXPECT_NEAR(large, small * 4, 1e-9);
  EXPECT_EQ(MeasureText(Fonts(), {"Arial"}, "", 12), 0);
}

TEST(TextShaperTest, ChineseInAnArialTextFallsBackRunByRun) {
  std::string text = "Total 總計 100";
  ShapedText shaped = ShapeText(Fonts(), {"Arial"}, text, 16);
  ASSERT_EQ(shaped.runs.size(), 3u);
  EXPECT_EQ(shaped.runs[0].font.face->FamilyName(), "Liberation Sans");
  EXPECT_EQ(shaped.runs[1].font.face->FamilyName(), "WenQuanYi Micro Hei");
  EXPECT_EQ(shaped.runs[2].font.face->FamilyName(), "Liberation Sans");
  EXPECT_EQ(text.substr(shaped.runs[1].text_begin, shaped.runs[1].text_end - shaped.runs[1].text_begin), "總計");
  for (const ShapedGlyph& g : shaped.runs[1].glyphs) EXPECT_NE(g.glyph, 0u) << "missing glyph in the CJK run";
  // Full-width ideographs are one em wide.
  EXPECT_NEAR(shaped.runs[1].width, 32, 0.5);
}

TEST(TextShaperTest, ChineseFamilyNameShapesWithTheCjkFont) {
  ShapedText shaped = ShapeText(Fonts(), {"新細明體"}, "新細明體 ABC", 12);
  for (const GlyphRun& run : shaped.runs) EXPECT_EQ(run.font.face->FamilyName(), "WenQuanYi Micro Hei");
  EXPECT_EQ(shaped.GlyphCount(), 8u);
}

TEST(TextShaperTest, RightToLeftRunsAreReorderedForDisplay) {
  // "abc " then three Hebrew letters (alef, bet, gimel) then " 123". The number after the Hebrew
  // word belongs to it (rules W and N of the bidirectional algorithm), so the display order is
  // "abc ", "123", then the Hebrew letters right to left: "abc 123 gimel bet alef".
  std::string text = "abc \u05d0\u05d1\u05d2 123";
  ShapedText shaped = ShapeText(Fonts(), {"Arial"}, text, 12);
  ASSERT_EQ(shaped.runs.size(), 3u);
  EXPECT_FALSE(shaped.runs[0].right_to_left);
  EXPECT_EQ(shaped.runs[1].text_begin, text.find("123"));
  EXPECT_TRUE(shaped.runs[2].right_to_left);
  // Glyphs of the right-to-left run come in display order: the last letter (gimel) first.
  const GlyphRun& hebrew = shaped.runs[2];
  ASSERT_EQ(hebrew.glyphs.size(), 4u);  // with the space between the word and the number
  EXPECT_EQ(hebrew.glyphs.front().cluster, text.find(" 123"));
  EXPECT_EQ(hebrew.glyphs[1].cluster, text.find("\u05d2"));
  EXPECT_EQ(hebrew.glyphs.back().cluster, text.find("\u05d0"));
  for (const ShapedGlyph& g : hebrew.glyphs) EXPECT_NE(g.glyph, 0u);
}

TEST(TextShaperTest, RightToLeftParagraphPutsTheFirstRunOnTheRight) {
  std::string text = "\u05e9\u05dc\u05d5\u05dd abc";
  ShapedText shaped = ShapeText(Fonts(), {"Arial"}, text, 12, TextDirection::kRightToLeft);
  ASSERT_GE(shaped.runs.size(), 2u);
  EXPECT_EQ(shaped.runs.front().text_begin, text.find("abc"));
  EXPECT_TRUE(shaped.runs.back().right_to_left);
}

TEST(TextShaperTest, ArabicLettersJoin) {
  // The isolated forms of lam and alef are wider than their ligature: joining changed the glyphs.
  std::string word = "\u0644\u0627";
  ShapedText joined = ShapeText(Fonts(), {"Tahoma"}, word, 12);
  ASSERT_EQ(joined.runs.size(), 1u);
  EXPECT_TRUE(joined.runs[0].right_to_left);
  EXPECT_EQ(joined.GlyphCount(), 1u);
}

TEST(TextShaperTest, MalformedUtf8ShapesAsReplacementCharacters) {
  std::string text = "a\xff\xc3";
  ShapedText shaped = ShapeText(Fonts(), {"Arial"}, text, 12);
  EXPECT_EQ(shaped.GlyphCount(), 3u);
}

}  // namespace
}  // namespace rs
