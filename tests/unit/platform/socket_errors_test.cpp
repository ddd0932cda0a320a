/*
 * Checks the texts for Winsock-style error codes, the mapping of errno values to those codes, and
 * the format of new GUIDs.
 */
#include "platform/socket_errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>

#include "platform/guid.h"

namespace rs {
namespace {

TEST(SocketErrors, TextCarriesTheCodeWithoutBlank) {
  // The code is appended in parentheses with no space. An unknown code gets "Unknown error"
  // without the code.
  EXPECT_EQ(SocketErrorText(10060), "Connection timed out.(10060)");
  EXPECT_EQ(SocketErrorText(500), "Exception occured with astadataset(500)");
  EXPECT_EQ(SocketErrorText(11004), "Valid name, no data record (check DNSsetup).(11004)");
  EXPECT_EQ(SocketErrorText(12345), "Unknown error");
}

TEST(SocketErrors, ErrnoMapsToWinsockCodes) {
  struct Case {
    int err;
    int code;
  } cases[] = {{ECONNRESET, 10054}, {ECONNABORTED, 10053}, {EPIPE, 10053}, {ETIMEDOUT, 10060},
               {ECONNREFUSED, 10061}, {EADDRINUSE, 10048}, {0, 0}};
  // EPIPE shares 10053 with ECONNABORTED, and 0 maps to 0.
  for (const Case& c : cases) EXPECT_EQ(WinsockCodeOfErrno(c.err), c.code) << c.err;
  EXPECT_TRUE(IsClientGoneCode(WinsockCodeOfErrno(ECONNRESET)));
  EXPECT_TRUE(IsClientGoneCode(WinsockCodeOfErrno(EPIPE)));
  // Reset and broken pipe mean the client is gone; a timeout does not.
  EXPECT_FALSE(IsClientGoneCode(WinsockCodeOfErrno(ETIMEDOUT)));
}

TEST(Guid, ThirtyTwoUpperHexDigitsAndFreshEachTime) {
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    std::string g = NewGuidHex();
    ASSERT_EQ(g.size(), 32u);
    for (char c : g) ASSERT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << g;
    EXPECT_EQ(g[12], '4');  // version 4
    seen.insert(g);
  }
  // 1000 draws giving 1000 distinct strings shows each call yields a fresh value.
  EXPECT_EQ(seen.size(), 1000u);
}

}  // namespace
}  // namespace rs
