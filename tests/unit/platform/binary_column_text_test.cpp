/*
 * Table-driven tests for two text-to-bytes decoders. DecodeByteaText takes both the "\x" hex form
 * and the backslash escape form. DecodeHexBinaryText takes bare hex digits or an X'..' literal.
 * Malformed input, such as odd digit counts, non-hex digits, escapes past 255 or cut short, or a
 * trailing backslash, yields nullopt.
 */
#include <gtest/gtest.h>

#include "platform/binary_column_text.h"

namespace rs::db {
namespace {

TEST(PostgresByteaTest, DecodesBothOutputForms) {
  struct Case {
    std::string text;
    std::optional<std::string> bytes;
  } cases[] = {
      {"\\x89504e470d0a1a0a", std::string("\x89PNG\r\n\x1a\n", 8)},
      {"\\x00FFfe", std::string("\0\xff\xfe", 3)},
      {"\\x", std::string()},
      {"\\x0", std::nullopt},     // odd number of digits
      {"\\x0g", std::nullopt},    // not hex
      {"\\211PNG\\015\\012\\000", std::string("\x89PNG\r\n\0", 7)},  // escape form
      {"a\\\\b", std::string("a\\b")},
      {"plain", std::string("plain")},
      {"\\400", std::nullopt},  // past 255
      {"\\12", std::nullopt},   // cut short
      {"end\\", std::nullopt},
  };
  for (const Case& c : cases) {
    // Labels any failure with the input text, because the loop shares a single assertion.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DecodeByteaText(c.text), c.bytes);
  }
}

TEST(OdbcBinaryTextTest, DecodesHexDigitsPlainOrAsALiteral) {
  struct Case {
    std::string text;
    std::optional<std::string> bytes;
  } cases[] = {
      {"89504E47", std::string("\x89PNG", 4)},
      {"X'00ff'", std::string("\0\xff", 2)},
      {"x''", std::string()},
      {"", std::string()},
      {"X'0'", std::nullopt},
      {"89 50", std::nullopt},
      {"X'00", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DecodeHexBinaryText(c.text), c.bytes);
  }
}

}  // namespace
}  // namespace rs::db
