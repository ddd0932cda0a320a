// Connections to one Redis server, shared by every thread of the process: a small pool of
// blocking connections with short connect and command timeouts, so that a Redis that has gone
// away costs a request a fraction of a second at most.
//
// An outage is written to the error log once, when it starts, and once more when Redis answers
// again. Meanwhile commands fail at once, without a connection attempt, except for one attempt
// per back-off period (doubling from a quarter of a second to two seconds), which finds Redis
// back by itself.
//
// Thread safety: Command may be called from any thread; a connection serves one thread at a time.
#pragma once

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct redisContext;

namespace rs {

// A Redis answer, copied out of the client library's reply.
struct RedisReply {
  enum class Type { kNil, kString, kInteger, kArray, kStatus, kError };
  Type type = Type::kNil;
  std::string text;  // string, status and error answers
  int64_t integer = 0;
  std::vector<RedisReply> elements;

  bool IsError() const { return type == Type::kError; }
};

struct RedisTimeouts {
  std::chrono::milliseconds connect{250};
  std::chrono::milliseconds command{500};
};

class RedisConnectionPool {
 public:
  using Timeouts = RedisTimeouts;
  // address: "host:port", "host" (port 6379) or the path of a Unix socket ("/run/redis.sock").
  explicit RedisConnectionPool(std::string address, Timeouts timeouts = {});
  ~RedisConnectionPool();
  RedisConnectionPool(const RedisConnectionPool&) = delete;
  RedisConnectionPool& operator=(const RedisConnectionPool&) = delete;

  // Sends one command, its arguments binary-safe. Empty when Redis cannot be reached (or is
  // known to be down and the next reconnection attempt is not due yet); an error answer of
  // Redis comes back as a reply of type kError, and is logged the first time it differs from
  // the one logged before (a Redis out of memory refuses every store alike).
  std::optional<RedisReply> Command(std::initializer_list<std::string_view> args);
  std::optional<RedisReply> Command(const std::vector<std::string_view>& args);

  const std::string& Address() const { return address_; }
  // False from a failed command until a command succeeds again.
  bool Reachable() const;

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr size_t kMaxIdle = 8;
  static constexpr std::chrono::milliseconds kFirstBackoff{250};
  static constexpr std::chrono::milliseconds kMaxBackoff{2000};

  // A connection to use, or null when Redis is down and no attempt is due.
  redisContext* Acquire();
  void Release(redisContext* context);
  redisContext* Connect() const;
  void MarkDown(const std::string& why);
  void MarkUp();
  void NoteErrorAnswer(const std::string& text);

  std::string address_;
  std::string host_;
  int port_ = 6379;
  Timeouts timeouts_;

  mutable std::mutex lock_;
  std::vector<redisContext*> idle_;
  bool down_ = false;
  Clock::time_point next_attempt_{};
  std::chrono::milliseconds backoff_{kFirstBackoff};
  std::string logged_error_answer_;
};

}  // namespace rs
