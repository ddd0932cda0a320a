// One server-side log-on conversation of a security package: the client's tokens go in, the
// server's tokens come out, until the package reports the client's account name or a failure.
//
// The interface lets the conversation store (negotiate_conversations.h) keep conversations
// without knowing the library; GssSecurityContext (gss_security_context.h) is the real one.
// An object serves one conversation and is used by one thread at a time.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace rs {

struct SecurityStep {
  enum class State { kContinue, kComplete, kFailed };
  State state = State::kFailed;
  std::string response;  // the server's token (raw bytes), may be empty
  std::string account;   // kComplete: "user@REALM" or "DOMAIN\user"
  std::string error;     // kFailed: the package's text
};

class SecurityContext {
 public:
  virtual ~SecurityContext() = default;
  // Takes the client's next token (raw bytes).
  virtual SecurityStep Accept(std::string_view token) = 0;
};

// The package from the scheme word ("Negotiate", "Kerberos", "NTLM", any letter case); nullptr
// for another word. keytab: the service keys, empty for the system's default. Throws
// gss::LibraryError when the library or a function is missing.
using SecurityContextFactory = std::unique_ptr<SecurityContext> (*)(std::string_view scheme,
                                                                    const std::string& keytab);

}  // namespace rs
