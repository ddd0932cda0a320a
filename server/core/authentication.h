// The credential check of one request: HTTP Basic against the configured login and password or
// against the users store, or with server.security.winauth on one step of a Negotiate, Kerberos
// or NTLM log-on conversation (server/security/package_logon.h); Basic credentials are never
// checked in that mode. With it off a security-package header is ignored and the Basic rules
// apply.
//
// Reads server.security.login, .password, .userauth and .winauth on every call; thread-safe.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rs {

struct AuthOutcome {
  bool auth_needed = false;  // answer 401
  bool keep_alive = false;   // keep the connection for the next step of a handshake
  bool has_credentials = false;
  std::string login;
  std::string password;
  std::string group;           // from the users store
  std::string start_document;  // the user's index document, set when the target was empty
  // Security packages: the WWW-Authenticate value of this step (401, or a final token on the
  // answer), the account a completed conversation logged on, and why a step was refused.
  bool malformed = false;  // answer 400: the token is not acceptable Base64
  std::string challenge;
  std::string package_account;
  std::string failure;
};

// authorization: the Authorization header value (empty when absent). target_empty: the request
// named no document, so a users-store login gets the user's start document. connection_id: the
// connection's ConnectionLogonKey, which carries a security-package conversation across its
// requests (0 for a request without a connection: every step then starts anew).
AuthOutcome CheckAuthentication(std::string_view authorization, bool target_empty, uint64_t connection_id = 0);

}  // namespace rs
