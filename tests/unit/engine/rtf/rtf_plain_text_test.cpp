// The plain text of rich text views, read from the RTF document tree.
#include "engine/rtf/rtf_plain_text.h"

#include <gtest/gtest.h>

namespace rs::engine {
namespace {

TEST(RtfPlainTextTest, KeepsTheTextOnly) {
  struct Case {
    const char* rtf;
    const char* text;
  } cases[] = {
      {"not rtf at all", "not rtf at all"},
      {"{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl;\\red255\\green0\\blue0;}\\f0\\fs20 Hello \\b world\\b0.\\par}",
       "Hello world."},
      {"{\\rtf1 one\\par two\\line three\\tab four}", "one\ntwo\nthree\tfour"},
      {"{\\rtf1 caf\\'e9 \\'80 \\u8364? \\uc2\\u26376\\'8c\\'8e!}", "caf\xC3\xA9 \xE2\x82\xAC \xE2\x82\xAC \xE6\x9C\x88!"},
      {"{\\rtf1 {\\*\\generator Writer;}{\\info{\\title T}}body \\{braces\\} \\\\}", "body {braces} \\"},
      {"{\\rtf1 {\\pict\\pngblip 89504e47}after}", "after"},
      {"{\\rtf1 \\u-10179?\\u-8704?}", "\xF0\x9F\x98\x80"},  // a surrogate pair
      // The fallback ends at a group or control word; CR and LF do not count as characters.
      {"{\\rtf1\\uc3\\u233\r\n?{x}}", "\xC3\xA9x"},
      {"{\\rtf1\\uc0\\u233?}", "\xC3\xA9?"},
      // Pictures given as binary data are no text, whatever bytes they hold.
      {"{\\rtf1 a{\\pict\\bin4 }{\\\\}b}", "ab"},
      // Rich text kept in a UTF-8 report may hold UTF-8 text; other 8-bit runs are the code page.
      {"{\\rtf1 \xE5\x8F\xB0\xE5\x8C\x97}", "\xE5\x8F\xB0\xE5\x8C\x97"},
      {"{\\rtf1 caf\xE9}", "caf\xC3\xA9"},
      // \ansicpg names the code page of \'hh bytes: pairs of a double-byte code page stay pairs.
      {"{\\rtf1\\ansi\\ansicpg936 \\'cc\\'a8\\'b1\\'b1}", "\xE5\x8F\xB0\xE5\x8C\x97"},
      // Table cells and rows.
      {"{\\rtf1 \\trowd\\cellx100\\cellx200 a\\cell b\\cell\\row c}", "a\tb\t\nc"},
      // Malformed RTF shows what was read before the parse stopped.
      {"{\\rtf1 {\\b bold} and mo", "bold and mo"},
      {"{\\rtf1 one} two}} three", "one two"},
  };
  for (const Case& c : cases) EXPECT_EQ(RtfToPlainText(c.rtf), c.text) << c.rtf;
}

}  // namespace
}  // namespace rs::engine
