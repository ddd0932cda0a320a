#include "server/security/strict_base64.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/text/base64.h"

namespace rs {
namespace {

TEST(StrictBase64, TakesOnlyCanonicalText) {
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
    std::string out = "stale";
    EXPECT_EQ(DecodeStrictBase64(c.text, out), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(out, c.bytes) << c.text;
    }
  }
}

TEST(StrictBase64, ReadsBackWhatTheEncoderWrites) {
  std::mt19937 random(7);
  for (size_t size = 0; size < 70; ++size) {
    std::string bytes(size, '\0');
    for (char& b : bytes) b = static_cast<char>(random());
    std::string out;
    ASSERT_TRUE(DecodeStrictBase64(Base64Encode(bytes), out)) << size;
    EXPECT_EQ(out, bytes);
  }
}

}  // namespace
}  // namespace rs
