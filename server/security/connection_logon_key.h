// The id under which a connection's security-package log-on conversation is kept
// (negotiate_conversations.h). The connection object owns the key, so the conversation follows
// the connection whichever thread reads its next request, and ends when the connection ends.
#pragma once

#include <cstdint>

namespace rs {

// A process-unique id; destroying the key releases its conversation.
class ConnectionLogonKey {
 public:
  ConnectionLogonKey();
  ~ConnectionLogonKey();
  ConnectionLogonKey(const ConnectionLogonKey&) = delete;
  ConnectionLogonKey& operator=(const ConnectionLogonKey&) = delete;
  uint64_t id() const { return id_; }

 private:
  uint64_t id_;
};

}  // namespace rs
