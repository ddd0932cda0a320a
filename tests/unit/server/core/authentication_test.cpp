/*
 * Tests for CheckAuthentication and SecretsEqual, driving both through the global configuration
 * and the global users store. Each fixture test loads a small server configuration with Use, which
 * fails the test at once if loading does not return S_OK_CODE, and TearDown empties the users
 * store so no test sees another's users. The tests cover three paths: a single configured login
 * and password checked against a Basic header, users and groups loaded into the store, and package
 * tokens when winauth is on. The results are read from the fields of AuthOutcome.
 */
#include "server/core/authentication.h"

#include <gtest/gtest.h>

#include "server/admin/users.h"
#include "platform/text/base64.h"
#include "server/core/config.h"
#include "server/core/secret_compare.h"

namespace rs {
namespace {

// Builds the smallest configuration text that sets the four security values under test; login and
// password go into the XML unescaped, so callers must pass text without quotes or angle brackets.
std::string Config(const std::string& login, const std::string& password, bool userauth, bool winauth) {
  return "<servers><server><security desc=\"s\">"
         "<set name=\"login\" value=\"" + login + "\"/>"
         "<set name=\"password\" value=\"" + password + "\"/>"
         "<set name=\"userauth\" value=\"" + (userauth ? "yes" : "no") + "\"/>"
         "<set name=\"winauth\" value=\"" + (winauth ? "yes" : "no") + "\"/>"
         "</security><http desc=\"h\"><set name=\"indexfile\" value=\"index.html\"/></http>"
         "</server></servers>";
}

// Forms a Basic authorization value by base64-encoding "login:password" as the client would send
// it.
std::string Basic(const std::string& pair) { return "Basic " + Base64Encode(pair); }

class AuthenticationTest : public ::testing::Test {
 protected:
  // Clears the process-wide users store after each test, because
  // UsersStoreGivesGroupAndStartDocument fills it and later tests expect it empty.
  void TearDown() override { GlobalUsers().Clear(); }
  void Use(const std::string& xml) { ASSERT_EQ(GlobalConfig().LoadFromStream(xml), S_OK_CODE); }
};

// Covers equal and unequal strings of the same and of different lengths, including an embedded
// NUL: "a\0b" is three bytes, so it must differ from "a".
TEST(SecretsEqual, EqualOnlyForTheSameBytes) {
  struct Case {
    std::string a, b;
    bool equal;
  } cases[] = {{"secret", "secret", true}, {"", "", true},          {"secret", "secreT", false},
               {"secret", "secret ", false}, {"secret", "", false}, {std::string("a\0b", 3), "a", false}};
  for (const Case& c : cases) EXPECT_EQ(SecretsEqual(c.a, c.b), c.equal) << c.a << "|" << c.b;
}

TEST_F(AuthenticationTest, ConfiguredPair) {
  Use(Config("admin", "pw", false, false));
  struct Case {
    std::string header;
    bool needed;
  } cases[] = {
      {"", true},
      {Basic("admin:pw"), false},
      {"basic " + Base64Encode("admin:pw"), false},
      {Basic("admin:PW"), true},
      {Basic("Admin:pw"), true},
      {Basic("adminpw"), true},
      {"Negotiate YWJj", true},  // ignored without winauth
  };
  for (const Case& c : cases) {
    // With no users store in use (false), only the configured pair is compared. A Basic answer
    // never asks to keep the connection alive, whether it succeeds or fails.
    AuthOutcome a = CheckAuthentication(c.header, false);
    EXPECT_EQ(a.auth_needed, c.needed) << c.header;
    EXPECT_FALSE(a.keep_alive);
  }
  // The pair is split at the first colon only, so a password may itself contain colons.
  EXPECT_EQ(CheckAuthentication(Basic("admin:pw:x"), false).password, "pw:x");
}

// Browsers send UTF-8; a Windows client sends its ANSI code page (Windows-1252 here): both log in.
TEST_F(AuthenticationTest, CredentialsInUtf8OrTheAnsiCodePage) {
  Use(Config("jos\xC3\xA9", "cr\xC3\xA8me", false, false));
  EXPECT_FALSE(CheckAuthentication(Basic("jos\xC3\xA9:cr\xC3\xA8me"), false).auth_needed);
  // The single-byte form of the same login and password is accepted, and the login reported back
  // is the UTF-8 form that the configuration holds.
  const AuthOutcome ansi = CheckAuthentication(Basic("jos\xE9:cr\xE8me"), false);
  EXPECT_FALSE(ansi.auth_needed);
  EXPECT_EQ(ansi.login, "jos\xC3\xA9");
  // Converting the encoding does not loosen the comparison: a different password still fails.
  EXPECT_TRUE(CheckAuthentication(Basic("jos\xE9:creme"), false).auth_needed);
}

TEST_F(AuthenticationTest, LoginWithoutPasswordRequiresNothing) {
  Use(Config("admin", "", false, false));
  EXPECT_FALSE(CheckAuthentication("", false).auth_needed);
  // An empty configured password means no check at all, so any credentials pass, even ones that do
  // not match.
  EXPECT_FALSE(CheckAuthentication(Basic("x:y"), false).auth_needed);
}

TEST_F(AuthenticationTest, UsersStoreGivesGroupAndStartDocument) {
  Use(Config("", "", true, false));
  ASSERT_EQ(GlobalUsers().LoadFromText(
                "<server><groups><group name=\"g\" index=\"g.html\"/></groups>"
                "<users><user name=\"u\" password=\"5eb65d433a752f20d1da4eb86c784c8a\"/></users>"
                "<membership><group name=\"g\"><user name=\"u\"/></group></membership></server>"),
            S_OK_CODE);
  // With the second argument true, the user is looked up in the store and gets the group and that
  // group's index page; with false, the same credentials give no start document.
  AuthOutcome ok = CheckAuthentication(Basic("u:secret"), true);
  EXPECT_FALSE(ok.auth_needed);
  EXPECT_EQ(ok.group, "g");
  EXPECT_EQ(ok.start_document, "g.html");
  EXPECT_EQ(CheckAuthentication(Basic("u:secret"), false).start_document, "");
  EXPECT_TRUE(CheckAuthentication(Basic("u:wrong"), true).auth_needed);
  EXPECT_TRUE(CheckAuthentication("", true).auth_needed);
}

// The package itself is the system's library here, with no service key: every token fails.
TEST_F(AuthenticationTest, WinauthTakesPackageTokensAndNeverChecksBasic) {
  Use(Config("admin", "pw", false, true));
  AuthOutcome negotiate = CheckAuthentication("Negotiate YWJj", false, 1);
  EXPECT_TRUE(negotiate.auth_needed);
  EXPECT_TRUE(negotiate.keep_alive);  // the client may start again on this connection
  EXPECT_TRUE(negotiate.has_credentials);  // a refused log-on counts as a failed one
  EXPECT_TRUE(negotiate.challenge.empty());
  EXPECT_FALSE(negotiate.failure.empty());
  EXPECT_TRUE(negotiate.package_account.empty());
  EXPECT_TRUE(CheckAuthentication(Basic("admin:pw"), false, 1).auth_needed);
  // A token that is not valid base64 is marked malformed and does not count as offered
  // credentials.
  AuthOutcome malformed = CheckAuthentication("Negotiate a!b=", false, 1);
  EXPECT_TRUE(malformed.malformed);
  EXPECT_FALSE(malformed.has_credentials);
  // Reloading with no login and no password shows that a Negotiate or NTLM token is still checked
  // and refused, while an empty header passes.
  Use(Config("", "", false, true));
  // Offered credentials are checked even where no log-on is required, and a refusal is a 401.
  EXPECT_TRUE(CheckAuthentication("NTLM TlRMTVNTUAAB", false, 2).auth_needed);
  EXPECT_FALSE(CheckAuthentication("", false, 2).auth_needed);
}

}  // namespace
}  // namespace rs
