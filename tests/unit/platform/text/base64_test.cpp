// The two ways of reading Base64: strictly for what the system keeps, forgivingly for the
// credentials clients send. The same text side by side shows where they part.
#include "platform/text/base64.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

namespace rs {
namespace {

using namespace std::string_literals;

TEST(Base64, StrictAndForgivingReadingsOfTheSameText) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::string> strict;
    std::string forgiving;
  } cases[] = {
      {"plain", "Zm9vYmFy", "foobar", "foobar"},
      {"padded", "Zm9vYmE=", "fooba", "fooba"},
      {"padding left out", "YWRtaW46cHc", "admin:pw", "admin:pw"},
      {"empty", "", "", ""},
      // White space: skipped by the strict reading, six zero bits to the forgiving one.
      {"line break", "Zm9v\r\nYmFy", "foobar", "foo\0\x06&\x17"s},
      {"blanks around", " Zm9vYg ", "foob", "\x01\x99\xBD\xBD\x88\0"s},
      // Not Base64: refused, or read as zero bits.
      {"foreign characters", "!!!!", std::nullopt, "\0\0\0"s},
      {"the URL alphabet", "Zm9v-_", std::nullopt, "foo\0"s},
      {"data after padding", "Zg==Zg==", std::nullopt, "f\0\0f"s},
      {"three padding characters", "Zg===", std::nullopt, "f"},
      // A last character that holds no whole byte: refused, or dropped, so a client that adds
      // one still logs in.
      {"one character too many", "YWRtaW46cHcxX", std::nullopt, "admin:pw1"},
      {"junk after the pair", "YWRtaW46cHc!", std::nullopt, "admin:pw\0"s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Base64Decode(c.text), c.strict);
    EXPECT_EQ(Base64DecodeForgiving(c.text), c.forgiving);
  }
}

TEST(Base64, EveryByteRoundTripsThroughBothReadings) {
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  for (size_t size = 0; size <= 4; ++size) {  // each length of the last group
    const std::string bytes = all.substr(0, 253 + size - 2);
    SCOPED_TRACE(bytes.size());
    EXPECT_EQ(Base64Decode(Base64Encode(bytes)), bytes);
    EXPECT_EQ(Base64DecodeForgiving(Base64Encode(bytes)), bytes);
  }
}

TEST(Base64CanonicalTest, TakesOnlyTheOneTextOfTheBytes) {
  struct Case {
    std::string text;
    bool ok;
    std::string bytes;
  } cases[] = {
      {"", true, ""},
      {"YWJj", true, "abc"},
      {"YWI=", true, "ab"},
      {"YQ==", true, "a"},
      {"+/+/", true, "\xfb\xff\xbf"},
      {"YWJ", false, ""},      // not a whole group
      {"YW=j", false, ""},     // padding inside
      {"Y===", false, ""},     // three pads
      {"====", false, ""},
      {"YWJj ", false, ""},    // blank
      {"YW\nJj", false, ""},   // line break
      {"YR==", false, ""},     // unused bits set: "YQ==" is the one text for "a"
      {"YWJ=", false, ""},     // likewise for "ab" ("YWI=")
      {"-_-_", false, ""},     // the URL alphabet is another alphabet
      {std::string("YW\0j", 4), false, ""},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> out = Base64DecodeCanonical(c.text);
    EXPECT_EQ(out.has_value(), c.ok) << c.text;
    if (c.ok && out) {
      EXPECT_EQ(*out, c.bytes) << c.text;
    }
  }
}

TEST(Base64CanonicalTest, ReadsBackWhatTheEncoderWrites) {
  std::mt19937 random(7);
  for (size_t size = 0; size < 70; ++size) {
    std::string bytes(size, '\0');
    for (char& b : bytes) b = static_cast<char>(random());
    const std::optional<std::string> out = Base64DecodeCanonical(Base64Encode(bytes));
    ASSERT_TRUE(out.has_value()) << size;
    EXPECT_EQ(*out, bytes);
  }
}

}  // namespace
}  // namespace rs
