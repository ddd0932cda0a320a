/*
 * Tests AcceptPackageToken, which reads a "scheme token" header value, Base64-decodes the token
 * and steps the connection's conversation in a NegotiateConversations store. The conversation's
 * step is mapped to a PackageLogon result, challenge and account. StoreUserOfAccount, also tested
 * here, maps a package account name onto a user loaded into GlobalUsers. EchoContext scripts the
 * package's answers, and contexts_made counts the conversations the factory opened. That count
 * shows which headers are rejected before any package sees them.
 */
#include "server/security/package_logon.h"

#include <gtest/gtest.h>

#include "server/admin/users.h"
#include "platform/text/base64.h"
#include "server/security/negotiate_conversations.h"

namespace rs {
namespace {

using Result = PackageLogon::Result;

// contexts_made is a global because Echo is a plain function handed to the store; SetUp resets it.
int contexts_made = 0;

// Answers "server-token" and wants more for the token "more"; completes with the account named
// by any other token that starts with "as:", fails otherwise.
class EchoContext final : public SecurityContext {
 public:
  // "silent" continues without a response. Any other unrecognised token fails with "never sent" as
  // its response, which must not reach the client.
  SecurityStep Accept(std::string_view token) override {
    SecurityStep step;
    if (token == "more") {
      step.state = SecurityStep::State::kContinue;
      step.response = "server-token";
    } else if (token.starts_with("as:")) {
      step.state = SecurityStep::State::kComplete;
      step.account = std::string(token.substr(3));
      step.response = "mutual";
    } else if (token == "silent") {
      step.state = SecurityStep::State::kContinue;
    } else {
      step.error = "bad token";
      step.response = "never sent";
    }
    return step;
  }
};

std::unique_ptr<SecurityContext> Echo(std::string_view, const std::string&) {
  ++contexts_made;
  return std::make_unique<EchoContext>();
}

class PackageLogonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    contexts_made = 0;
    // kuser is a member of group g; full@REALM exists under its whole account name.
    ASSERT_EQ(GlobalUsers().LoadFromText(
                  "<server><groups><group name=\"g\" active=\"yes\"/></groups><users>"
                  "<user name=\"kuser\" active=\"yes\"/><user name=\"full@REALM\" active=\"yes\"/></users>"
                  "<membership><group name=\"g\"><user name=\"kuser\"/></group></membership></server>"),
              0);
  }
  void TearDown() override { GlobalUsers().Clear(); }
  PackageLogon Accept(const std::string& header) { return AcceptPackageToken(store_, 1, header); }
  // Every Accept uses connection 1, so successive calls continue one conversation until it
  // completes or fails.
  NegotiateConversations store_{&Echo};
};

TEST_F(PackageLogonTest, MalformedTokensNeverReachThePackage) {
  // The cases are: no token, an empty token, bad Base64 length, an embedded space, invalid
  // characters, and a token too large once decoded.
  const std::string cases[] = {
      "Negotiate",
      "Negotiate ",
      "Negotiate YWJ",
      "Negotiate YW Jj",
      "NTLM %%%%",
      "Kerberos " + std::string(64004, 'A'),  // more than kMaxTokenBytes once decoded
  };
  for (const std::string& header : cases) {
    PackageLogon step = Accept(header);
    EXPECT_EQ(step.result, Result::kMalformed) << header.substr(0, 20);
    EXPECT_TRUE(step.challenge.empty());
  }
  EXPECT_EQ(contexts_made, 0);
  // The largest token that may be sent does reach it.
  EXPECT_EQ(Accept("NTLM " + Base64Encode(std::string(kMaxTokenBytes, 'x'))).result, Result::kFailed);
  EXPECT_EQ(contexts_made, 1);
}

TEST_F(PackageLogonTest, OtherSchemesAreNotThePackagesBusiness) {
  // The scheme word must match a package scheme as a whole word, so prefixes and longer words are
  // refused.
  for (const char* header : {"Basic YWJj", "Digest x", "NegotiateX YWJj", "NTLMv2 YWJj"})
    EXPECT_EQ(Accept(header).result, Result::kNotPackage) << header;
  EXPECT_EQ(contexts_made, 0);
}

TEST_F(PackageLogonTest, StepsAnswerWithTheSchemeWordAndTheServerToken) {
  PackageLogon step = Accept("ntlm " + Base64Encode("more"));
  EXPECT_EQ(step.result, Result::kContinue);
  EXPECT_EQ(step.challenge, "ntlm " + Base64Encode("server-token"));  // the client's own word
  // When the package gives no response, the challenge is the bare scheme word.
  EXPECT_EQ(Accept("NTLM " + Base64Encode("silent")).challenge, "NTLM");
  step = Accept("NTLM " + Base64Encode("as:REPORTS\\kuser"));
  EXPECT_EQ(step.result, Result::kLoggedOn);
  EXPECT_EQ(step.account, "REPORTS\\kuser");
  EXPECT_EQ(step.challenge, "NTLM " + Base64Encode("mutual"));
  EXPECT_EQ(contexts_made, 1);  // one conversation over the three steps
  step = Accept("Negotiate " + Base64Encode("forged"));
  EXPECT_EQ(step.result, Result::kFailed);
  EXPECT_EQ(step.error, "bad token");
  // A failure sends no token, so "never sent" stays out of the challenge.
  EXPECT_TRUE(step.challenge.empty());  // the client starts again with the three scheme lines
}

TEST_F(PackageLogonTest, AccountsMapOntoTheUsersFile) {
  struct Case {
    const char* account;
    const char* user;
  } cases[] = {
      {"kuser@REALM", "kuser"},
      {"REPORTS\\kuser", "kuser"},
      {"KUSER@OTHER.REALM", "KUSER"},  // names compare without case
      {"kuser", "kuser"},
      {"full@REALM", "full@REALM"},  // an entry with the whole name wins
      {"nobody@REALM", ""},
      {"@REALM", ""},
      {"REPORTS\\", ""},
  };
  // The realm after '@' or the domain before '\' is dropped before lookup, and names compare
  // without case. A user named with the whole account is preferred, and an empty remaining name
  // maps to no user.
  for (const Case& c : cases) EXPECT_EQ(StoreUserOfAccount(c.account), c.user) << c.account;
}

}  // namespace
}  // namespace rs
