// The log-on conversations of the security packages that are half-way, keyed by the id of the
// connection that carries them (ConnectionLogonKey, connection_logon_key.h), so it does not matter which thread reads
// the connection's next request.
//
// A conversation lives from its first token until the package completes or fails it, its
// connection ends (the key's destructor), or it waits longer than the timeout for the client's
// next token (server.http.sockettimeout). At most `capacity` conversations are kept; a new one
// beyond that pushes out the one that waited longest. Releasing a conversation releases its
// package credentials and context.
//
// Thread safety: all members may be called from any thread. A step runs outside the lock with the
// conversation taken out of the store, so a slow package never blocks other connections; the
// steps of one connection come one after another anyway.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "server/security/security_context.h"

namespace rs {

class NegotiateConversations {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr size_t kDefaultCapacity = 256;

  explicit NegotiateConversations(SecurityContextFactory factory, size_t capacity = kDefaultCapacity);
  ~NegotiateConversations();

  // The next step of connection id's conversation: continues the waiting one when it is of the
  // same scheme and not timed out, else starts a new one. A kContinue step is kept for the next
  // token; a complete or failed one is released. An unknown scheme fails without a package.
  SecurityStep Step(uint64_t id, std::string_view scheme, std::string_view token, const std::string& keytab,
                    std::chrono::seconds timeout, Clock::time_point now = Clock::now());
  // Drops connection id's conversation, if any.
  void End(uint64_t id);
  size_t Waiting() const;

 private:
  struct Entry {
    std::string scheme;
    std::unique_ptr<SecurityContext> context;
    Clock::time_point last;
  };
  std::unique_ptr<SecurityContext> TakeOrStart(uint64_t id, std::string_view scheme, const std::string& keytab,
                                               std::chrono::seconds timeout, Clock::time_point now);
  void Keep(uint64_t id, std::string_view scheme, std::unique_ptr<SecurityContext> context,
            std::chrono::seconds timeout, Clock::time_point now);

  SecurityContextFactory factory_;
  size_t capacity_;
  mutable std::mutex lock_;
  std::map<uint64_t, Entry> entries_;  // guarded by lock_
};

// The store of the process, with the GSS-API library as the package.
NegotiateConversations& GlobalNegotiateConversations();

}  // namespace rs
