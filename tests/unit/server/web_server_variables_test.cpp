#include "server/web/server_variables.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace rs {
namespace {

TEST(UrlEncodeTest, KeepsLettersDigitsDashDotAndEncodesEveryOtherByte) {
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"Sales report.fr3", "Sales%20report.fr3"},
      {"a_b/c", "a%5Fb%2Fc"},
      {"AZaz09-.", "AZaz09-."},
      {"\xC3\xA9t\xC3\xA9", "%C3%A9t%C3%A9"},     // each byte of a UTF-8 character on its own
      {"\xE2\x82\xAC", "%E2%82%AC"},              // three-byte character
      {std::string("a\0b", 3), "a%00b"},           // NUL is a byte like any other
      {"~!*'()+&=?#%", "%7E%21%2A%27%28%29%2B%26%3D%3F%23%25"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(UrlEncode(c.in), c.out) << c.in;
}

TEST(ServerVariablesTest, LastValueSetWinsAndNamesCompareExactly) {
  TfrxServerVariables vars;
  vars.AddVariable("NAME", "first");
  vars.AddVariable("OTHER", "x");
  vars.AddVariable("NAME", "second");
  EXPECT_EQ(vars.GetValue("NAME"), "second");
  EXPECT_EQ(vars.Count(), 2u);
  EXPECT_EQ(vars.GetValue("name"), "");
  EXPECT_EQ(vars.GetValue("NAM"), "");
  EXPECT_EQ(vars.GetValue("MISSING"), "");

  vars.AddVariable("NAME", "");  // an empty value replaces, it does not remove
  EXPECT_EQ(vars.GetValue("NAME"), "");
  EXPECT_EQ(vars.Count(), 2u);

  vars.Clear();
  EXPECT_EQ(vars.Count(), 0u);
  EXPECT_EQ(vars.GetValue("OTHER"), "");
}

TEST(ServerVariablesTest, LinkVariableStoresTheUrlEncodedValue) {
  TfrxServerVariables vars;
  vars.AddVariable("FILE", "plain value");
  vars.AddLinkVariable("FILE", "Sales report.fr3");
  EXPECT_EQ(vars.GetValue("FILE"), "Sales%20report.fr3");
}

// The listener replaces statistics values and appends new names while connection threads read:
// a reader must only ever see a whole old or new value.
TEST(ServerVariablesTest, ConcurrentUpdatesAreSeenWhole) {
  TfrxServerVariables vars;
  const std::string a(4096, 'a');
  const std::string b(8192, 'b');
  vars.AddVariable("SERVER_UPTIME", a);
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 0; i < 2000; ++i) {
      vars.AddVariable("SERVER_UPTIME", i % 2 ? a : b);
      vars.AddVariable("V" + std::to_string(i % 64), std::to_string(i));  // appends, then replaces
    }
    done = true;
  });
  int reads = 0;
  while (!done || reads < 100) {
    const std::string value = vars.GetValue("SERVER_UPTIME");
    ASSERT_TRUE(value == a || value == b) << "partial value of size " << value.size();
    ++reads;
  }
  writer.join();
  EXPECT_EQ(vars.Count(), 65u);
}

}  // namespace
}  // namespace rs
