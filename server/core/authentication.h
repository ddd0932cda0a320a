// The credential check of one request: HTTP Basic against the configured login and password or
// against the users store. The security-package schemes (Negotiate, NTLM, Kerberos) have no
// provider on this platform yet: with server.security.winauth on such a header is refused (401
// with the three scheme lines); with it off it is ignored and the Basic rules apply.
//
// Reads server.security.login, .password, .userauth and .winauth on every call; thread-safe.
#pragma once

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
};

// authorization: the Authorization header value (empty when absent). target_empty: the request
// named no document, so a users-store login gets the user's start document.
AuthOutcome CheckAuthentication(std::string_view authorization, bool target_empty);

}  // namespace rs
