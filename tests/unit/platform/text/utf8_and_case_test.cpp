// The one UTF-8 decoder and the ASCII letter case that names compare with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fonts/utf8.h"
#include "platform/text/ascii_case.h"

namespace rs {
namespace {

// Code points and the bytes each took: a malformed byte is one U+FFFD, and the text after it is
// read as it is.
TEST(NextCodePoint, EveryMalformedByteIsOneReplacement) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<char32_t> chars;
  } cases[] = {
      {"ASCII", "ab", {'a', 'b'}},
      {"two to four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", {0xE9, 0x20AC, 0x1F600}},
      {"overlong slash", "\xC0\xAF/", {0xFFFD, 0xFFFD, '/'}},
      {"surrogate", "\xED\xA0\x80x", {0xFFFD, 0xFFFD, 0xFFFD, 'x'}},
      {"past U+10FFFF", "\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
      {"cut short", "a\xE2\x82", {'a', 0xFFFD, 0xFFFD}},
      {"lone continuation", "\x80z", {0xFFFD, 'z'}},
      {"U+FFFD itself", "\xEF\xBF\xBD", {0xFFFD}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<char32_t> chars;
    for (size_t pos = 0; pos < c.bytes.size();) chars.push_back(NextCodePoint(c.bytes, pos));
    EXPECT_EQ(chars, c.chars);
    EXPECT_EQ(DecodeUtf8(c.bytes).chars, c.chars);
  }
}

// Only A-Z and a-z change, so UTF-8 and other bytes in names pass unchanged.
TEST(AsciiCase, OnlyAsciiLettersChange) {
  EXPECT_EQ(UpperAscii("Straße \xE9t\xE9 q1"), "STRAßE \xE9T\xE9 Q1");
  EXPECT_EQ(LowerAscii("ÄBC-Xyz"), "Äbc-xyz");
  EXPECT_TRUE(EqualsIgnoreCase("Sales.FR3", "sales.fr3"));
  EXPECT_FALSE(EqualsIgnoreCase("sales", "sale"));
  EXPECT_FALSE(EqualsIgnoreCase("\xC3\xA9", "\xC3\x89"));  // é and É are different bytes
  // Orders as the lower-case forms do, bytes above ASCII after every ASCII letter.
  const std::vector<std::pair<std::string, std::string>> ordered = {
      {"Admin", "admins"}, {"a_b", "ab"}, {"Zeta", "\xC3\xA9t\xC3\xA9"}, {"ab", "AC"}};
  for (const auto& [a, b] : ordered) {
    EXPECT_TRUE(LessIgnoreCase(a, b)) << a << " < " << b;
    EXPECT_FALSE(LessIgnoreCase(b, a)) << b << " < " << a;
    EXPECT_EQ(LessIgnoreCase(a, b), LowerAscii(a) < LowerAscii(b));
  }
  EXPECT_FALSE(LessIgnoreCase("Admin", "admin"));
  EXPECT_EQ(UpperAsciiUnit(u'q'), u'Q');
  EXPECT_EQ(UpperAsciiUnit(u'\u00E9'), u'\u00E9');  // é stays
  EXPECT_EQ(UpperAsciiUnit(u'{'), u'{');
}

}  // namespace
}  // namespace rs
