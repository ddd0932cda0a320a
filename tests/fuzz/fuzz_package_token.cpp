// Fuzzes what stands in front of the GSS-API library in a Windows log-on: the Authorization
// header's scheme word and Base64 token, the token size limit, the NTLM version-field repair and
// the store of half-way conversations (many connections, ends, time passing, a small capacity).
// The package itself is a scripted one, so every conversation path is reachable and the store's
// releases can be counted.
//
// Input: lines. "E<c>" ends connection c's conversation; "S<c><t><scheme><token>" steps it
// directly at second t (a byte); anything else is "<c><header value>" for AcceptPackageToken.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/text/base64.h"
#include "server/security/negotiate_conversations.h"
#include "server/security/ntlm_version_field.h"
#include "server/security/package_logon.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

int live = 0;

class ScriptedContext final : public rs::SecurityContext {
 public:
  ScriptedContext() { ++live; }
  ~ScriptedContext() override { --live; }
  rs::SecurityStep Accept(std::string_view token) override {
    const std::string repaired = rs::NtlmWithVersionField(token);
    if (!repaired.empty()) Check(repaired.size() == token.size() + 8 && repaired.compare(0, 8, token, 0, 8) == 0);
    rs::SecurityStep step;
    const unsigned char first = token.empty() ? 0 : static_cast<unsigned char>(token[0]);
    step.response = std::string(token.substr(0, first % 5));
    if (first % 3 == 0) {
      step.state = rs::SecurityStep::State::kContinue;
    } else if (first % 3 == 1) {
      step.state = rs::SecurityStep::State::kComplete;
      step.account = std::string(token.substr(1, 12));
    }
    return step;
  }
};

std::unique_ptr<rs::SecurityContext> Scripted(std::string_view, const std::string&) {
  return std::make_unique<ScriptedContext>();
}

constexpr size_t kCapacity = 4;

void Header(rs::NegotiateConversations& store, uint64_t connection, std::string_view value) {
  const rs::PackageLogon step = rs::AcceptPackageToken(store, connection, value);
  const size_t blank = value.find(' ');
  const std::string_view scheme = value.substr(0, blank);
  if (!rs::IsPackageScheme(scheme)) {
    Check(step.result == rs::PackageLogon::Result::kNotPackage);
    return;
  }
  std::string_view text = blank == std::string_view::npos ? std::string_view() : value.substr(blank + 1);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  const std::optional<std::string> decoded = text.empty() ? std::nullopt : rs::Base64DecodeCanonical(text);
  const std::string bytes = decoded.value_or(std::string());
  const bool acceptable = decoded && bytes.size() <= rs::kMaxTokenBytes;
  Check((step.result == rs::PackageLogon::Result::kMalformed) == !acceptable);
  if (acceptable) Check(rs::Base64Encode(bytes) == text);  // one text per token
  if (step.result == rs::PackageLogon::Result::kContinue) Check(step.challenge.starts_with(scheme));
  if (step.result == rs::PackageLogon::Result::kFailed) Check(step.challenge.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  {
    rs::NegotiateConversations store(&Scripted, kCapacity);
    const auto t0 = rs::NegotiateConversations::Clock::now();
    while (!input.empty()) {
      const size_t end = input.find('\n');
      std::string_view line = input.substr(0, end);
      input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
      if (line.size() < 2) continue;
      const uint64_t connection = static_cast<unsigned char>(line[1]) % 8;
      if (line[0] == 'E') {
        store.End(connection);
      } else if (line[0] == 'S' && line.size() >= 4) {
        static const char* const kSchemes[] = {"Negotiate", "NTLM", "kerberos", "Unknown"};
        const auto at = t0 + std::chrono::seconds(static_cast<unsigned char>(line[2]));
        store.Step(connection, kSchemes[line[3] % 4], line.substr(4), "", std::chrono::seconds(30), at);
      } else {
        Header(store, static_cast<unsigned char>(line[0]) % 8, line.substr(1));
      }
      Check(store.Waiting() <= kCapacity);
      Check(static_cast<size_t>(live) == store.Waiting());
    }
  }
  Check(live == 0);
  return 0;
}
