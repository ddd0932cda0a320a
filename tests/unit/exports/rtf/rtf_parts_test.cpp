// The parts of the RTF export: text escaping, the font and colour tables, rich text splicing.
#include <gtest/gtest.h>

#include <string>

#include "engine/rtf/rtf_document.h"
#include "exports/rtf/rtf_rich_text.h"
#include "exports/rtf/rtf_tables.h"
#include "exports/rtf/rtf_text.h"

namespace rs::engine {
namespace {

TEST(RtfTextTest, EscapesEveryTextTheDocumentTakes) {
  struct Case {
    std::string (*escape)(std::string_view);
    std::string text, rtf;
  } cases[] = {
      {RtfEscape, "a\\b{c}", "a\\\\b\\{c\\}"},
      {RtfEscape, "line\r\nnext\nlast", "line\\line\r\nnext\\line\r\nlast"},
      {RtfEscape, "\xC3\xA9\xEF\xBF\xBF", "\\u233\\'3f\\u-1\\'3f"},
      {RtfEscape, "bad \xFF byte", "bad \\u-3\\'3f byte"},  // a malformed byte reads as U+FFFD
      {RtfEscapeUrl, "http://h/\"x\"{}\\", "http://h/%22x%22\\{\\}\\\\"},
      {RtfEscapeUrl, "a\r\nb", "ab"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.escape(c.text), c.rtf) << c.text;
}

TEST(RtfTextTest, LineEndsOfCellText) {
  EXPECT_EQ(RtfCellText("a\r\nb\r\nc", false), "a\\line\r\nb\\line\r\nc");
  EXPECT_EQ(RtfCellText("a\r\nb", true), "a\\par\nb");
  // A line end at the very end stays as it is: RTF ignores it.
  EXPECT_EQ(RtfCellText("a\r\n", false), "a\r\n");
}

TEST(RtfTextTest, TaggedTextSwitchesStylesWhereTheyChange) {
  HtmlStyle base;
  base.bold = true;
  base.color = 0x000000;
  base.has_color = true;
  std::vector<uint32_t> asked;
  auto number = [&asked](uint32_t color) {
    asked.push_back(color);
    return static_cast<int>(asked.size()) + 4;
  };
  // Bold from the font ends at </b>; colours are compared with the fill for the first character.
  EXPECT_EQ(RtfTaggedText("a</b>b<i><u>c</u></i>", base, 0xFFFFFF, false, number), "\\cf5 a\\b0 b\\i \\ul c\\plain");
  EXPECT_EQ(asked, std::vector<uint32_t>{0x000000});
  EXPECT_EQ(RtfTaggedText("<s>{</s>", {}, 0, false, number), "\\strike \\{\\plain");
}

TEST(RtfTablesTest, NumbersInOrderOfFirstUse) {
  RtfFontTable fonts;
  EXPECT_EQ(fonts.Lookup("Arial", 0), 0);
  EXPECT_EQ(fonts.Lookup("Arial", 134), 1);  // the same name in another character set
  EXPECT_EQ(fonts.Lookup("Arial", 0), 0);
  EXPECT_EQ(fonts.Text(), "{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fcharset134 Arial;}}");

  RtfColorTable colors;
  EXPECT_EQ(colors.Lookup(0x0000FF), 1);
  EXPECT_EQ(colors.Lookup(0xFFFFFF), 2);
  EXPECT_EQ(colors.LookupEntry("\\red255\\green0\\blue0;"), 1);
  EXPECT_EQ(colors.Lookup(0x80000005), 2) << "the window colour of the system scheme is white";
  EXPECT_EQ(colors.Text(), "{\\colortbl;\\red255\\green0\\blue0;\\red255\\green255\\blue255;}");
  EXPECT_EQ(RtfColorEntry(300, -1, 7), "\\red255\\green0\\blue7;");

  // Once written, the tables take nothing new: a reference never points past them.
  fonts.Freeze();
  colors.Freeze();
  EXPECT_EQ(fonts.Lookup("Times", 0), 0);
  EXPECT_EQ(colors.Lookup(0x123456), 0);
  EXPECT_EQ(fonts.Count(), 2);
  EXPECT_EQ(colors.Count(), 2);
}

TEST(RtfTablesTest, LongTablesAreSpreadOverLinesOfAt254) {
  RtfFontTable fonts;
  RtfColorTable colors;
  for (int i = 0; i < 40; ++i) {
    fonts.Lookup("Font number " + std::to_string(i), 0);
    colors.Lookup(static_cast<uint32_t>(i * 0x010203));
  }
  for (const std::string& text : {fonts.Text(), colors.Text()}) {
    size_t start = 0, lines = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2, ++lines)
      EXPECT_LE(end - start, 254u);
    EXPECT_LE(text.size() - start, 254u);
    EXPECT_GE(lines, 3u);
    const TGmlRtf doc("{\\rtf1" + text + "}");
    EXPECT_FALSE(doc.ParseError());
  }
  EXPECT_EQ(TGmlRtf("{\\rtf1" + fonts.Text() + "}").FontsCount(), 40);
  EXPECT_EQ(TGmlRtf("{\\rtf1" + colors.Text() + "}").ColorsCount(), 40);
}

TEST(RtfRichTextTest, FontsAndColoursAreRenumberedOnceEach) {
  RtfFontTable fonts;
  RtfColorTable colors;
  fonts.Lookup("Arial", 0);                    // 0
  fonts.Lookup("Times", 0);                    // 1
  colors.Lookup(0xFF0000);                     // 1: blue
  // The text's fonts are the other way round: its f0 (Times) becomes 1 and its f1 (Arial) 0,
  // each word changed once. Its colour 1 (red) is new to the document (2), its colour 2 (blue)
  // is the document's 1.
  const std::string body = RtfSpliceRichText(
      "{\\rtf1{\\fonttbl{\\f0 Times;}{\\f1 Arial;}}{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
      "\\pard\\f0 t\\f1 a\\cf1 r\\cf2 b{\\highlight2 h}\\cb1\\chcbpat2\\cbpat1\\f9 x\\par}",
      fonts, colors);
  EXPECT_EQ(body, "{\\f1 t\\f0 a\\cf2 r\\cf1 b\n{\\highlight1 h}\\cb2\\chcbpat1\\cbpat2\\f9 x}");
  EXPECT_EQ(colors.Count(), 2);
}

TEST(RtfRichTextTest, StartsAtTheFirstParagraphAndKeepsWhatFollows) {
  RtfFontTable fonts;
  RtfColorTable colors;
  // Everything before the first \pard (tables, document words) stays behind; the text after it
  // keeps its groups; the paragraph marks between paragraphs come with the default paragraph.
  EXPECT_EQ(RtfSpliceRichText("{\\rtf1\\ansi\\deff0 {\\stylesheet{x;}}\\pard one\\par\r\n\\pard\\qc two\\par}", fonts, colors),
            "{one\n\\par\\ql\\faroman\\fi0\\li0\\lin0\\ri0\\rin0\\sb0\\sa0\\sbauto0\\saauto0\\sl228\\slmult1\\qc two}");
  // A longer word that begins with "pard" is not one.
  EXPECT_EQ(RtfSpliceRichText("{\\rtf1\\pard a\\par\n\\pardirnatural b}", fonts, colors),
            "{a\n\\par\\pardirnatural b}");
  // Characters beyond ASCII in the source become \u words with "?" for readers without them.
  EXPECT_EQ(RtfSpliceRichText("{\\rtf1\\pard \xE5\x8F\xB0\xE5\x8C\x97}", fonts, colors), "{\\u21488 ?\\u21271 ?}");
  // Deeply nested text is cut where the model stops reading, and still balances.
  const std::string deep = "{\\rtf1\\pard " + std::string(300, '{') + "x" + std::string(300, '}') + "}";
  const std::string body = RtfSpliceRichText(deep, fonts, colors);
  EXPECT_EQ(std::count(body.begin(), body.end(), '{'), std::count(body.begin(), body.end(), '}'));
}

}  // namespace
}  // namespace rs::engine
