/*
 * Handles an Authorization header of the Negotiate, Kerberos or NTLM scheme. The Base64 token is
 * checked and decoded, then passed to the connection's conversation with the configured keytab and
 * socket timeout. The outcome becomes a PackageLogon holding the challenge header value to send
 * back, the account, and the matching user in the server's user store.
 */
#include "server/security/package_logon.h"

#include <chrono>

#include "server/admin/users.h"
#include "platform/text/base64.h"
#include "server/core/config.h"
#include "server/security/negotiate_conversations.h"

namespace rs {
namespace {

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if ((a[i] | 0x20) != (b[i] | 0x20) || ((a[i] | 0x20) < 'a' || (a[i] | 0x20) > 'z')) return false;
  return true;
}

std::chrono::seconds ConversationTimeout() {
  const int64_t seconds = GlobalConfig().GetNumberOr("server.http.sockettimeout", 300);
  // A zero or negative setting also gives 300 seconds.
  return std::chrono::seconds(seconds > 0 ? seconds : 300);
}

}  // namespace

bool IsPackageScheme(std::string_view scheme) {
  return EqualsNoCase(scheme, "negotiate") || EqualsNoCase(scheme, "kerberos") || EqualsNoCase(scheme, "ntlm");
}

PackageLogon AcceptPackageToken(NegotiateConversations& conversations, uint64_t connection_id,
                                std::string_view authorization) {
  PackageLogon out;
  const size_t blank = authorization.find(' ');
  // Without a blank, the whole value is the scheme and the token is empty, which yields "no
  // token".
  const std::string_view scheme = authorization.substr(0, blank);
  if (!IsPackageScheme(scheme)) return out;
  std::string_view text = blank == std::string_view::npos ? std::string_view() : authorization.substr(blank + 1);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  std::optional<std::string> decoded;
  // The length limit is the Base64 length of kMaxTokenBytes bytes and is checked before decoding:
  // a 10-byte limit allows (12 / 3) * 4 = 16 characters.
  if (!text.empty() && text.size() <= (kMaxTokenBytes + 2) / 3 * 4) decoded = Base64DecodeCanonical(text);
  if (!decoded) {
    out.result = PackageLogon::Result::kMalformed;
    out.error = text.empty() ? "no token" : "the token is not Base64 of at most " + std::to_string(kMaxTokenBytes) + " bytes";
    return out;
  }
  const std::string token = std::move(*decoded);
  const std::string keytab = GlobalConfig().GetValue("server.security.keytab");
  SecurityStep step = conversations.Step(connection_id, scheme, token, keytab, ConversationTimeout());
  if (!step.response.empty()) out.challenge = std::string(scheme) + " " + Base64Encode(step.response);
  switch (step.state) {
    case SecurityStep::State::kContinue:
      out.result = PackageLogon::Result::kContinue;
      // A continue step without a response still needs a challenge, so the bare scheme is sent.
      if (out.challenge.empty()) out.challenge = std::string(scheme);
      break;
    case SecurityStep::State::kComplete:
      out.result = PackageLogon::Result::kLoggedOn;
      out.account = step.account;
      out.store_user = StoreUserOfAccount(step.account);
      break;
    case SecurityStep::State::kFailed:
      out.result = PackageLogon::Result::kFailed;
      out.challenge.clear();  // the conversation is over: the client starts again
      out.error = step.error;
      break;
  }
  return out;
}

std::string StoreUserOfAccount(std::string_view account) {
  const TfrxUsers& users = GlobalUsers();
  if (users.UserExists(account)) return std::string(account);
  std::string_view bare = account;
  // The realm after '@' and the domain before the last backslash are cut off, so
  // DOMAIN\alice@REALM is looked up as alice. An empty result means there is no store user.
  if (size_t at = bare.find('@'); at != std::string_view::npos) bare = bare.substr(0, at);
  if (size_t slash = bare.rfind('\\'); slash != std::string_view::npos) bare = bare.substr(slash + 1);
  if (bare != account && !bare.empty() && users.UserExists(bare)) return std::string(bare);
  return {};
}

}  // namespace rs
