// The security-package branch of the credential check (server.security.winauth on): one step of
// a Negotiate, Kerberos or NTLM log-on conversation for the Authorization header of a request.
//
// The scheme word picks the package; the token must be well-formed Base64 of at most
// kMaxTokenBytes, else the request is malformed (400) and the package never sees it. A step
// that needs another token answers 401 with the server's token on the same connection; a
// completed conversation names the account (user@REALM or DOMAIN\user), which is taken as the
// login, and whose users-store entry (the same name, else the name without realm or domain)
// gives the group and the start document. A failed step ends the conversation; the client is
// asked again with the three scheme lines.
//
// Reads server.security.keytab and server.http.sockettimeout; thread-safe. Throws
// gss::LibraryError when the GSS-API library or one of its functions is missing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rs {

class NegotiateConversations;

// Windows gives tokens up to 48,000 bytes room; larger ones are refused before the package.
constexpr size_t kMaxTokenBytes = 48000;

struct PackageLogon {
  enum class Result { kNotPackage, kMalformed, kContinue, kLoggedOn, kFailed };
  Result result = Result::kNotPackage;
  std::string challenge;   // WWW-Authenticate value: scheme word and the server's token
  std::string account;     // kLoggedOn: the account name as the package gives it
  std::string store_user;  // kLoggedOn: the users-store entry the account maps to, or empty
  std::string error;       // kMalformed, kFailed: why
};

// True for the scheme words of the security packages (any letter case).
bool IsPackageScheme(std::string_view scheme);

// One step for connection_id's conversation. authorization: the whole header value.
PackageLogon AcceptPackageToken(NegotiateConversations& conversations, uint64_t connection_id,
                                std::string_view authorization);

// The users-store entry an account name maps to: the name itself, else the part before "@" or
// after the last "\"; empty when neither is a user.
std::string StoreUserOfAccount(std::string_view account);

}  // namespace rs
