/*
 * Turns one Authorization header value into an AuthOutcome. It starts with auth_needed set when
 * both a configured login and password exist or the users store is in charge. With winauth on it
 * runs one security-package step. Otherwise it checks Basic credentials, and any other scheme
 * keeps the starting answer. Basic credentials are matched against the users store or the
 * configured pair. A completed package log-on that maps to a users-file entry must also pass that
 * entry's group rules.
 */
#include "server/core/authentication.h"

#include "platform/code_page.h"
#include "platform/fonts/utf8.h"
#include "platform/text/ascii_case.h"
#include "platform/text/base64.h"
#include "server/admin/users.h"
#include "server/core/config.h"
#include "server/core/secret_compare.h"
#include "server/security/negotiate_conversations.h"
#include "server/security/package_logon.h"

namespace rs {
namespace {

// Browsers send Basic credentials in UTF-8; clients on Windows send them in their ANSI code page.
std::string AsUtf8(std::string text) {
  // Text that is already valid UTF-8 passes unchanged. Other text is read in the ANSI code page,
  // and if that conversion fails the raw bytes are kept.
  if (IsValidUtf8(text)) return text;
  try {
    return CodePageToUtf8(text, AnsiCodePage());
  } catch (const CodePageError&) {
    return text;
  }
}

// The scheme word before the first blank, and the credentials after it.
void SplitScheme(std::string_view value, std::string& scheme, std::string_view& rest) {
  // The scheme is lowered so "Basic" and "BASIC" both match. Without a blank the whole value is
  // the scheme and rest is empty. Extra blanks are skipped: "Basic   abc" gives rest "abc".
  size_t blank = value.find(' ');
  scheme = LowerAscii(value.substr(0, blank));
  rest = blank == std::string_view::npos ? std::string_view() : value.substr(blank + 1);
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
}

void CheckBasic(std::string_view credentials, bool target_empty, AuthOutcome& out) {
  const std::string decoded = Base64DecodeForgiving(credentials);
  const size_t colon = decoded.find(':');
  // Decoded text without a colon is not treated as credentials, so nothing in the outcome changes.
  if (colon == std::string::npos) return;
  out.has_credentials = true;
  // The split is at the first colon, so passwords may contain colons: "ann:a:b" gives login "ann"
  // and password "a:b".
  out.login = AsUtf8(decoded.substr(0, colon));
  out.password = AsUtf8(decoded.substr(colon + 1));
  const TfrxConfig& config = GlobalConfig();
  if (config.GetBool("server.security.userauth")) {
    TfrxUsers& users = GlobalUsers();
    // In users-store mode auth_needed is set both ways here. The group is filled whatever the
    // log-in result.
    out.auth_needed = !users.AllowLogin(out.login, out.password);
    if (target_empty) out.start_document = users.GetUserIndex(out.login);
    out.group = users.GetGroupOfUser(out.login);
  } else if (out.login == config.GetValue("server.security.login") &&
             SecretsEqual(out.password, config.GetValue("server.security.password"))) {
    // Only a match clears auth_needed; a mismatch keeps the value CheckAuthentication set.
    out.auth_needed = false;
  }
}

// One step of a security-package conversation; a completed one logs the account on.
void CheckPackageToken(std::string_view authorization, bool target_empty, uint64_t connection_id,
                       AuthOutcome& out) {
  PackageLogon step = AcceptPackageToken(GlobalNegotiateConversations(), connection_id, authorization);
  // The challenge is copied for every result, so a continuing step sends its next token back to
  // the client.
  out.challenge = step.challenge;
  switch (step.result) {
    case PackageLogon::Result::kNotPackage:
      return;
    case PackageLogon::Result::kMalformed:
      out.malformed = true;
      out.failure = step.error;
      return;
    case PackageLogon::Result::kContinue:
      out.auth_needed = true;
      out.keep_alive = true;
      return;
    case PackageLogon::Result::kFailed:
      out.auth_needed = true;
      out.keep_alive = true;  // the client may start again on this connection
      out.has_credentials = true;
      out.failure = step.error;
      return;
    case PackageLogon::Result::kLoggedOn:
      break;
  }
  out.has_credentials = true;
  out.login = AsUtf8(step.account);
  out.package_account = out.login;
  out.auth_needed = false;
  // An account not mapped to the users file is logged on without a group or start document.
  if (step.store_user.empty()) return;
  TfrxUsers& users = GlobalUsers();
  // Under users-store rules an account in the users file needs an active group, as with Basic.
  if (GlobalConfig().GetBool("server.security.userauth") && !users.AllowGroupLogin(step.store_user)) {
    out.auth_needed = true;
    out.keep_alive = true;
    // The challenge is cleared so the 401 for a refused account carries no token from the finished
    // conversation.
    out.challenge.clear();
    out.failure = "the account " + out.login + " is disabled in the users file";
    return;
  }
  out.group = users.GetGroupOfUser(step.store_user);
  if (target_empty) out.start_document = users.GetUserIndex(step.store_user);
}

}  // namespace

AuthOutcome CheckAuthentication(std::string_view authorization, bool target_empty, uint64_t connection_id) {
  const TfrxConfig& config = GlobalConfig();
  AuthOutcome out;
  // Example: login "a" with an empty password and userauth off gives false, so every request is
  // let through.
  out.auth_needed = (!config.GetValue("server.security.login").empty() &&
                     !config.GetValue("server.security.password").empty()) ||
                    config.GetBool("server.security.userauth");
  // A request without the header keeps the starting answer and has_credentials false.
  if (authorization.empty()) return out;
  std::string scheme;
  std::string_view rest;
  SplitScheme(authorization, scheme, rest);
  const bool winauth = config.GetBool("server.security.winauth");
  if (winauth) {
    // Basic credentials are never checked in this mode.
    CheckPackageToken(authorization, target_empty, connection_id, out);
    return out;
  }
  // Only the "basic" scheme is checked; any other scheme keeps the starting answer.
  if (scheme == "basic") CheckBasic(rest, target_empty, out);
  return out;
}

}  // namespace rs
