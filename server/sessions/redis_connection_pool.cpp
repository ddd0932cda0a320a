/*
 * Wraps the hiredis blocking client in a pool guarded by one mutex. Command gets a connection from
 * Acquire, which reuses an idle one or connects anew, sends the arguments with explicit lengths,
 * and copies the reply. On success it calls MarkUp and returns the connection through Release;
 * when no reply comes, it frees the connection and calls MarkDown. While down_ is set, Acquire
 * gives nothing until a back-off period has run out. The constructor only parses the address.
 */
#include "server/sessions/redis_connection_pool.h"

#include <hiredis/hiredis.h>

#include <charconv>
#include <stdexcept>

#include "platform/local_time.h"
#include "server/admin/server_log.h"

namespace rs {

namespace {

timeval TimevalOf(std::chrono::milliseconds ms) {
  timeval tv{};
  // 1,250 ms gives tv_sec 1 and tv_usec 250,000.
  tv.tv_sec = static_cast<time_t>(ms.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((ms.count() % 1000) * 1000);
  return tv;
}

RedisReply Copy(const redisReply& r) {
  RedisReply out;
  switch (r.type) {
    case REDIS_REPLY_STRING: out.type = RedisReply::Type::kString; break;
    case REDIS_REPLY_STATUS: out.type = RedisReply::Type::kStatus; break;
    case REDIS_REPLY_ERROR: out.type = RedisReply::Type::kError; break;
    case REDIS_REPLY_INTEGER: out.type = RedisReply::Type::kInteger; break;
    case REDIS_REPLY_ARRAY: out.type = RedisReply::Type::kArray; break;
    default: out.type = RedisReply::Type::kNil; break;
  }
  if (r.str) out.text.assign(r.str, r.len);
  out.integer = r.integer;
  // Array elements are copied recursively, so the RedisReply owns everything and the library's
  // reply can be freed right after.
  for (size_t i = 0; i < r.elements; ++i) out.elements.push_back(Copy(*r.element[i]));
  return out;
}

}  // namespace

RedisConnectionPool::RedisConnectionPool(std::string address, Timeouts timeouts)
    : address_(std::move(address)), timeouts_(timeouts) {
  if (address_.empty()) throw std::invalid_argument("empty Redis address");
  if (address_[0] == '/') return;  // a Unix socket
  host_ = address_;
  const size_t colon = address_.rfind(':');
  // "[::1]:6379", "host:6379"; a bare IPv6 address has more than one colon and no port.
  if (colon != std::string::npos && (address_.find(':') == colon || address_[0] == '[')) {
    const std::string_view port(address_.data() + colon + 1, address_.size() - colon - 1);
    // The port must be the whole rest of the text and lie in 1..65535: "host:", "host:80x" and
    // "host:0" are refused.
    const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), port_);
    if (ec != std::errc() || end != port.data() + port.size() || port_ <= 0 || port_ > 65535)
      throw std::invalid_argument("bad Redis port in " + address_);
    host_ = address_.substr(0, colon);
  }
  // "[::1]:6379" reaches this line as "[::1]" and leaves it as "::1"; a bare "::1" keeps port
  // 6379.
  if (host_.size() >= 2 && host_.front() == '[' && host_.back() == ']') host_ = host_.substr(1, host_.size() - 2);
  if (host_.empty()) throw std::invalid_argument("no Redis host in " + address_);
}

RedisConnectionPool::~RedisConnectionPool() {
  for (redisContext* c : idle_) redisFree(c);
}

bool RedisConnectionPool::Reachable() const {
  std::lock_guard guard(lock_);
  return !down_;
}

redisContext* RedisConnectionPool::Connect() const {
  const timeval connect = TimevalOf(timeouts_.connect);
  redisContext* c = host_.empty() ? redisConnectUnixWithTimeout(address_.c_str(), connect)
                                  : redisConnectWithTimeout(host_.c_str(), port_, connect);
  if (c && !c->err) redisSetTimeout(c, TimevalOf(timeouts_.command));
  return c;
}

redisContext* RedisConnectionPool::Acquire() {
  {
    std::lock_guard guard(lock_);
    if (down_) {
      const Clock::time_point now = Clock::now();
      if (now < next_attempt_) return nullptr;
      // This thread makes the attempt; the others keep failing fast until the next one is due.
      next_attempt_ = now + backoff_;
      // After an outage starts, the first try is due 250 ms later, then after 250, 500 and 1000
      // ms, and from then on every 2000 ms after the previous try.
      backoff_ = std::min(backoff_ * 2, kMaxBackoff);
    } else if (!idle_.empty()) {
      redisContext* c = idle_.back();
      idle_.pop_back();
      return c;
    }
  }
  redisContext* c = Connect();
  // A failed connect during an outage leaves the back-off as it is, because MarkDown resets it
  // only when the pool was up.
  if (!c || c->err) {
    MarkDown(c ? c->errstr : "cannot allocate a connection");
    if (c) redisFree(c);
    return nullptr;
  }
  return c;
}

void RedisConnectionPool::Release(redisContext* context) {
  std::lock_guard guard(lock_);
  // At most kMaxIdle (8) connections are kept; beyond that, or during an outage, the connection is
  // closed.
  if (idle_.size() < kMaxIdle && !down_) {
    idle_.push_back(context);
    return;
  }
  redisFree(context);
}

void RedisConnectionPool::MarkDown(const std::string& why) {
  std::vector<redisContext*> stale;
  {
    std::lock_guard guard(lock_);
    if (!down_) {
      down_ = true;
      backoff_ = kFirstBackoff;
      next_attempt_ = Clock::now() + backoff_;
      // Logged only on the change from up to down; later failures just discard the idle
      // connections.
      LogError(NowText() + "\tRedis " + address_ + " is unreachable (" + why +
               "); reports run without the shared cache until it answers again");
    }
    stale.swap(idle_);  // connections of before the outage are broken too
  }
  for (redisContext* c : stale) redisFree(c);
}

void RedisConnectionPool::MarkUp() {
  std::lock_guard guard(lock_);
  if (!down_) return;
  down_ = false;
  backoff_ = kFirstBackoff;
  LogError(NowText() + "\tRedis " + address_ + " answers again; the shared cache is used again");
}

void RedisConnectionPool::NoteErrorAnswer(const std::string& text) {
  std::lock_guard guard(lock_);
  // An identical error text is logged once in a row; a different text followed by the first again
  // logs both times.
  if (text == logged_error_answer_) return;
  logged_error_answer_ = text;
  LogError(NowText() + "\tRedis " + address_ + " answered: " + text);
}

std::optional<RedisReply> RedisConnectionPool::Command(std::initializer_list<std::string_view> args) {
  return Command(std::vector<std::string_view>(args));
}

std::optional<RedisReply> RedisConnectionPool::Command(const std::vector<std::string_view>& args) {
  redisContext* c = Acquire();
  if (!c) return std::nullopt;
  std::vector<const char*> argv;
  std::vector<size_t> lengths;
  argv.reserve(args.size());
  lengths.reserve(args.size());
  for (std::string_view a : args) {
    argv.push_back(a.data());
    lengths.push_back(a.size());
  }
  // Passing the lengths lets arguments hold zero bytes or lack a terminator; the viewed strings
  // must stay alive until this call returns.
  auto* reply = static_cast<redisReply*>(redisCommandArgv(c, static_cast<int>(argv.size()), argv.data(), lengths.data()));
  if (!reply) {  // the connection is unusable: timed out, closed, or out of memory
    const std::string why = c->errstr[0] ? c->errstr : "no answer";
    redisFree(c);
    MarkDown(why);
    return std::nullopt;
  }
  RedisReply out = Copy(*reply);
  freeReplyObject(reply);
  // Reachability comes back only with a full command round trip, not with a successful connect.
  MarkUp();
  Release(c);
  // An error answer still counts as Redis being up: the connection is kept, and only the text is
  // logged.
  if (out.IsError()) NoteErrorAnswer(out.text);
  return out;
}

}  // namespace rs
