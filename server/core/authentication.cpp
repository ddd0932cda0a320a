#include "server/core/authentication.h"

#include "platform/code_page.h"
#include "platform/fonts/utf8.h"
#include "platform/text/ascii_case.h"
#include "platform/text/base64.h"
#include "server/admin/users.h"
#include "server/core/config.h"
#include "server/core/secret_compare.h"

namespace rs {
namespace {

// Browsers send Basic credentials in UTF-8; clients on Windows send them in their ANSI code page.
std::string AsUtf8(std::string text) {
  if (IsValidUtf8(text)) return text;
  try {
    return CodePageToUtf8(text, AnsiCodePage());
  } catch (const CodePageError&) {
    return text;
  }
}

// The scheme word before the first blank, and the credentials after it.
void SplitScheme(std::string_view value, std::string& scheme, std::string_view& rest) {
  size_t blank = value.find(' ');
  scheme = LowerAscii(value.substr(0, blank));
  rest = blank == std::string_view::npos ? std::string_view() : value.substr(blank + 1);
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
}

bool IsSecurityPackageScheme(const std::string& scheme) {
  return scheme == "negotiate" || scheme == "ntlm" || scheme == "kerberos";
}

void CheckBasic(std::string_view credentials, bool target_empty, AuthOutcome& out) {
  const std::string decoded = Base64DecodeForgiving(credentials);
  const size_t colon = decoded.find(':');
  if (colon == std::string::npos) return;
  out.has_credentials = true;
  out.login = AsUtf8(decoded.substr(0, colon));
  out.password = AsUtf8(decoded.substr(colon + 1));
  const TfrxConfig& config = GlobalConfig();
  if (config.GetBool("server.security.userauth")) {
    TfrxUsers& users = GlobalUsers();
    out.auth_needed = !users.AllowLogin(out.login, out.password);
    if (target_empty) out.start_document = users.GetUserIndex(out.login);
    out.group = users.GetGroupOfUser(out.login);
  } else if (out.login == config.GetValue("server.security.login") &&
             SecretsEqual(out.password, config.GetValue("server.security.password"))) {
    out.auth_needed = false;
  }
}

}  // namespace

AuthOutcome CheckAuthentication(std::string_view authorization, bool target_empty) {
  const TfrxConfig& config = GlobalConfig();
  AuthOutcome out;
  out.auth_needed = (!config.GetValue("server.security.login").empty() &&
                     !config.GetValue("server.security.password").empty()) ||
                    config.GetBool("server.security.userauth");
  if (authorization.empty()) return out;
  std::string scheme;
  std::string_view rest;
  SplitScheme(authorization, scheme, rest);
  const bool winauth = config.GetBool("server.security.winauth");
  if (winauth) {
    // Basic credentials are never checked in this mode; a package handshake cannot be carried
    // out, so it is refused and the client may try again on the same connection.
    if (IsSecurityPackageScheme(scheme)) {
      out.auth_needed = true;
      out.keep_alive = true;
    }
    return out;
  }
  if (scheme == "basic") CheckBasic(rest, target_empty, out);
  return out;
}

}  // namespace rs
