/*
 * Keeps half-finished security-package conversations per connection id and passes each token
 * through them. Step takes the connection's conversation out of the map, or has the factory start
 * one, and lets it accept the token with no lock held. The conversation goes back into the map
 * only when the package asks for another token; otherwise its context is released when Step
 * returns. Keep also sweeps out timed-out entries and enforces the capacity, and End drops an
 * entry when its connection key is destroyed.
 */
#include "server/security/negotiate_conversations.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "server/security/connection_logon_key.h"
#include "server/security/gss_security_context.h"

namespace rs {
namespace {

bool SameScheme(std::string_view a, std::string_view b) {
  // Case is folded by setting bit 0x20, so "NTLM" and "ntlm" count as one scheme.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return (x | 0x20) == (y | 0x20);
         });
}

}  // namespace

NegotiateConversations::NegotiateConversations(SecurityContextFactory factory, size_t capacity)
    : factory_(factory), capacity_(std::max<size_t>(capacity, 1)) {}

NegotiateConversations::~NegotiateConversations() = default;

SecurityStep NegotiateConversations::Step(uint64_t id, std::string_view scheme, std::string_view token,
                                          const std::string& keytab, std::chrono::seconds timeout,
                                          Clock::time_point now) {
  std::unique_ptr<SecurityContext> context = TakeOrStart(id, scheme, keytab, timeout, now);
  if (!context) {
    SecurityStep failed;
    failed.error = "unknown security package";
    return failed;
  }
  SecurityStep step = context->Accept(token);
  if (step.state == SecurityStep::State::kContinue) Keep(id, scheme, std::move(context), timeout, now);
  return step;
}

std::unique_ptr<SecurityContext> NegotiateConversations::TakeOrStart(uint64_t id, std::string_view scheme,
                                                                     const std::string& keytab,
                                                                     std::chrono::seconds timeout,
                                                                     Clock::time_point now) {
  // Declared outside the lock's scope, so a stale conversation's package cleanup runs after the
  // mutex is released.
  std::unique_ptr<SecurityContext> dropped;  // released outside the lock
  {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = entries_.find(id);
    if (it != entries_.end()) {
      // The entry is removed whether it is usable or not. A scheme change, or a gap longer than
      // timeout, starts a fresh conversation through the factory.
      const bool usable = SameScheme(it->second.scheme, scheme) && now - it->second.last <= timeout;
      std::unique_ptr<SecurityContext> context = std::move(it->second.context);
      entries_.erase(it);
      if (usable) return context;
      dropped = std::move(context);
    }
  }
  return factory_(scheme, keytab);
}

void NegotiateConversations::Keep(uint64_t id, std::string_view scheme, std::unique_ptr<SecurityContext> context,
                                  std::chrono::seconds timeout, Clock::time_point now) {
  std::vector<std::unique_ptr<SecurityContext>> dropped;  // released outside the lock
  std::lock_guard<std::mutex> guard(lock_);
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (now - it->second.last > timeout) {
      dropped.push_back(std::move(it->second.context));
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
  // Eviction only happens for a new id, because replacing the connection's own entry does not grow
  // the map. The entry with the earliest last time goes.
  if (entries_.size() >= capacity_ && !entries_.count(id)) {
    auto oldest = std::min_element(entries_.begin(), entries_.end(),
                                   [](const auto& a, const auto& b) { return a.second.last < b.second.last; });
    dropped.push_back(std::move(oldest->second.context));
    entries_.erase(oldest);
  }
  Entry& entry = entries_[id];
  if (entry.context) dropped.push_back(std::move(entry.context));
  // last is set to now, so the timeout counts from this step until the client's next token.
  entry = Entry{std::string(scheme), std::move(context), now};
}

void NegotiateConversations::End(uint64_t id) {
  std::unique_ptr<SecurityContext> dropped;
  std::lock_guard<std::mutex> guard(lock_);
  auto it = entries_.find(id);
  if (it == entries_.end()) return;
  dropped = std::move(it->second.context);
  entries_.erase(it);
}

size_t NegotiateConversations::Waiting() const {
  std::lock_guard<std::mutex> guard(lock_);
  return entries_.size();
}

NegotiateConversations& GlobalNegotiateConversations() {
  static NegotiateConversations store(&NewGssSecurityContext);
  return store;
}

namespace {
std::atomic<uint64_t> next_connection_id{1};
}  // namespace

// Ids start at 1, and the atomic increment gives keys made on different threads distinct ids.
ConnectionLogonKey::ConnectionLogonKey() : id_(next_connection_id.fetch_add(1)) {}

ConnectionLogonKey::~ConnectionLogonKey() { GlobalNegotiateConversations().End(id_); }

}  // namespace rs
