#include <gtest/gtest.h>

#include <thread>

#include "platform/code_page.h"
#include "platform/fonts/utf8.h"

namespace rs {
namespace {

TEST(CodePageTest, Utf8IntoCodePagesReplacesWhatTheyCannotHold) {
  struct Case {
    const char* name;
    std::string utf8;
    int code_page;
    std::string expected;
  } cases[] = {
      {"Latin letters into 1252", "Grüße, Ærø", 1252, "Gr\xFC\xDF" "e, \xC6r\xF8"},
      {"€ is in 1252", "5 €", 1252, "5 \x80"},
      {"€ is not in 437", "5 €", 437, "5 ?"},
      {"Chinese into 1252: one ? per character", "台北 Ann", 1252, "?? Ann"},
      {"Chinese into 936", "中文", 936, "\xD6\xD0\xCE\xC4"},
      {"box drawing into 437", "┌─┐│└┘", 437, "\xDA\xC4\xBF\xB3\xC0\xD9"},
      {"box drawing into 1252", "┌─┐", 1252, "???"},
      {"ñ and ü in 437", "ñü", 437, "\xA4\x81"},
      {"a character beyond the BMP", "a😀b", 1252, "a?b"},
      {"a stray byte costs one replacement", "a\xFF" "b", 1252, "a?b"},
      {"a cut-short sequence keeps what follows", "a\xE4\xB8" "b", 1252, "a??b"},
      {"cut short at the end", "ab\xE4", 437, "ab?"},
      // Sequences of the right shape that are no character: one replacement each, as for a
      // character the code page lacks.
      {"a surrogate", "a\xED\xA0\x80" "b", 1252, "a?b"},
      {"an overlong form", "a\xE0\x80\xAF" "b", 1252, "a?b"},
      {"past U+10FFFF", "a\xF4\x90\x80\x80" "b", 1252, "a?b"},
      {"empty", "", 1252, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf8ToCodePage(c.utf8, c.code_page), c.expected);
  }
  EXPECT_EQ(Utf8ToCodePage("x€y", 437, '_'), "x_y");
}

TEST(CodePageTest, AsciiTextIsConvertedWhereTheCodePageMovesIt) {
  // Plain ASCII passes through the code pages that keep it; EBCDIC code pages do not, and ASCII
  // text must still come out in their bytes ("A" is 0xC1, CR LF 0x0D 0x25 in code page 37).
  EXPECT_EQ(Utf8ToCodePage("Abc;1\r\n", 1252), "Abc;1\r\n");
  EXPECT_EQ(Utf8ToCodePage("Abc;1\r\n", 936), "Abc;1\r\n");
  if (IsCodePageAvailable(37)) {
    EXPECT_EQ(Utf8ToCodePage("A1\r\n", 37), "\xC1\xF1\x0D\x25");
    EXPECT_EQ(CodePageToUtf8(Utf8ToCodePage("Abc;1", 37), 37), "Abc;1");
  }
}

TEST(CodePageTest, CodePagesIntoUtf8) {
  struct Case {
    const char* name;
    std::string bytes;
    int code_page;
    std::string expected;
  } cases[] = {
      {"1252 upper half", "\x80 \xE9\xDF", 1252, "€ éß"},
      {"437 box drawing and accents", "\xDA\xC4\xBF \x81", 437, "┌─┐ ü"},
      {"a byte 1252 leaves undefined", "a\x81" "b", 1252, "a\xEF\xBF\xBD" "b"},
      {"936 pairs", "\xD6\xD0\xCE\xC4", 936, "中文"},
      {"936 lead byte cut short", "A\xD6", 936, "A\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CodePageToUtf8(c.bytes, c.code_page), c.expected);
  }
  // Long text crosses the converter's buffer growth.
  std::string long_text;
  for (int i = 0; i < 5000; ++i) long_text += "€é";
  EXPECT_EQ(CodePageToUtf8(Utf8ToCodePage(long_text, 1252), 1252), long_text);
}

TEST(CodePageTest, AnsiAndOemFollowTheHostsChoice) {
  EXPECT_EQ(AnsiCodePage(), kDefaultAnsiCodePage);
  EXPECT_EQ(OemCodePage(), kDefaultOemCodePage);
  EXPECT_EQ(Utf8ToAnsi("€"), "\x80");
  EXPECT_EQ(Utf8ToOem("─"), "\xC4");

  SetAnsiCodePage(1250);
  SetOemCodePage(866);
  std::string ansi, oem;
  std::thread other([&] {  // the choice is the process's, not the thread's
    ansi = Utf8ToAnsi("ő");
    oem = Utf8ToOem("Ж");
  });
  other.join();
  EXPECT_EQ(ansi, "\xF5");
  EXPECT_EQ(oem, "\x86");
  EXPECT_EQ(AnsiToUtf8("\xF5"), "ő");

  EXPECT_THROW(SetAnsiCodePage(12345), CodePageError);
  EXPECT_EQ(AnsiCodePage(), 1250) << "a refused code page keeps the old one";
  SetAnsiCodePage(kDefaultAnsiCodePage);
  SetOemCodePage(kDefaultOemCodePage);

  EXPECT_FALSE(IsCodePageAvailable(0));
  EXPECT_FALSE(IsCodePageAvailable(-1252));
  EXPECT_THROW(Utf8ToCodePage("a", 12345), CodePageError);
  EXPECT_THROW(CodePageToUtf8("a", 12345), CodePageError);
}

}  // namespace
}  // namespace rs

namespace rs {
namespace {

TEST(Utf8Validity, WellFormedOnly) {
  struct Case {
    std::string bytes;
    bool valid;
  } cases[] = {
      {"", true},         {"plain", true},          {"jos\xC3\xA9", true},  {"\xE5\x8F\xB0\xE5\x8C\x97", true},
      {"\xF0\x9F\x98\x80", true}, {"\xEF\xBF\xBD", true},  // U+FFFD written in the text
      {"jos\xE9", false},  {"\xC3", false},
      {"\xC0\xAF", false},  // overlong "/"
      {"\xED\xA0\x80", false},  // a surrogate
      {"\xF4\x90\x80\x80", false},  // past U+10FFFF
      {"\xE5\x8F", false},  {"\x80", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << testing::PrintToString(c.bytes);
}

}  // namespace
}  // namespace rs
