/*
 * Turns cache items into length-prefixed byte records and keeps them in Redis through the
 * connection pool. EncodeSharedCacheItem writes a magic tag and then texts, each led by an 8-byte
 * length; DecodeSharedCacheItem reads them back with TextReader and refuses anything truncated,
 * miscounted or followed by spare bytes. Put writes the item key with a Redis expiry, then the
 * slot's expiry time into the sorted set that Count prunes and counts, and then the run record.
 */
#include "server/sessions/redis_cache_store.h"

#include <chrono>
#include <cstring>

#include "server/sessions/redis_connection_pool.h"

namespace rs {

namespace {

constexpr std::string_view kMagic = "RSC1";

void PutText(std::string& out, std::string_view text) {
  uint64_t n = text.size();
  // The length goes lowest byte first in eight bytes: "ab" becomes 02 00 00 00 00 00 00 00
  // followed by the two characters.
  for (int i = 0; i < 8; ++i, n >>= 8) out.push_back(static_cast<char>(n & 0xff));
  out.append(text);
}

// Reads the texts PutText wrote, never past the end of the bytes.
class TextReader {
 public:
  explicit TextReader(std::string_view bytes) : rest_(bytes) {}
  bool Text(std::string& out) {
    uint64_t n = 0;
    // A length beyond the remaining bytes means a truncated or foreign record; checking it before
    // substr keeps the reader inside the input.
    if (!Number(n) || n > rest_.size()) return false;
    out.assign(rest_.substr(0, n));
    rest_.remove_prefix(n);
    return true;
  }
  bool Number(uint64_t& n) {
    if (rest_.size() < 8) return false;
    n = 0;
    // Rebuilds the number from byte 7 down to byte 0, the reverse of the order PutText wrote.
    for (int i = 7; i >= 0; --i) n = (n << 8) | static_cast<unsigned char>(rest_[i]);
    rest_.remove_prefix(8);
    return true;
  }
  bool AtEnd() const { return rest_.empty(); }

 private:
  std::string_view rest_;
};

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

bool Ok(const std::optional<RedisReply>& reply) { return reply && !reply->IsError(); }

}  // namespace

std::string EncodeSharedCacheItem(const SharedCacheItem& item) {
  std::string out(kMagic);
  out.reserve(item.pages.size() + item.report_name.size() + 64);
  PutText(out, item.report_name);
  PutText(out, item.has_variables ? "1" : "0");
  PutText(out, std::to_string(item.variables.size()));
  for (const auto& [name, value] : item.variables) {
    PutText(out, name);
    PutText(out, value);
  }
  PutText(out, item.pages);
  return out;
}

std::optional<SharedCacheItem> DecodeSharedCacheItem(std::string_view bytes) {
  if (bytes.substr(0, kMagic.size()) != kMagic) return std::nullopt;
  TextReader in(bytes.substr(kMagic.size()));
  SharedCacheItem item;
  std::string flag, count_text;
  if (!in.Text(item.report_name) || !in.Text(flag) || !in.Text(count_text)) return std::nullopt;
  if (flag != "0" && flag != "1") return std::nullopt;
  item.has_variables = flag == "1";
  uint64_t count = 0;
  for (char c : count_text) {
    // Checking before each step stops the count from overflowing: once it exceeds 2^32, the next
    // digit is refused.
    if (c < '0' || c > '9' || count > (1ull << 32)) return std::nullopt;
    count = count * 10 + static_cast<uint64_t>(c - '0');
  }
  // Each variable takes at least 16 bytes: a count beyond the bytes is not believed.
  if (count_text.empty() || count > bytes.size() / 16) return std::nullopt;
  item.variables.resize(count);
  for (auto& [name, value] : item.variables)
    if (!in.Text(name) || !in.Text(value)) return std::nullopt;
  // Bytes left over after the pages also reject the record, so only exactly what Encode wrote
  // decodes.
  if (!in.Text(item.pages) || !in.AtEnd()) return std::nullopt;
  return item;
}

TfrxRedisCacheStore::TfrxRedisCacheStore(const std::string& address, std::string prefix)
    : pool_(std::make_unique<RedisConnectionPool>(address)), prefix_(std::move(prefix)) {}

TfrxRedisCacheStore::~TfrxRedisCacheStore() = default;

void TfrxRedisCacheStore::Put(const std::string& slot, const SharedCacheItem& item, int64_t lifetime,
                              const std::string& run_id) {
  const std::string seconds = std::to_string(lifetime);
  // When the item cannot be stored, the sorted set and the run key get nothing for it.
  if (!Ok(pool_->Command({"SET", prefix_ + "item:" + slot, EncodeSharedCacheItem(item), "EX", seconds}))) return;
  // The score is the expiry in epoch milliseconds: now 1,000,000 plus a 60 s lifetime gives
  // 1,060,000. Adding a slot that is already there replaces its score.
  const std::string expiry = std::to_string(NowMs() + lifetime * 1000);
  if (!Ok(pool_->Command({"ZADD", prefix_ + "items", expiry, slot}))) return;
  if (!run_id.empty()) AddRun(run_id, {slot, item.report_name}, lifetime);
}

std::optional<SharedCacheItem> TfrxRedisCacheStore::Get(const std::string& slot) {
  const std::optional<RedisReply> reply = pool_->Command({"GET", prefix_ + "item:" + slot});
  // A missing key answers nil, not a string, so it gives nothing, as an unreachable Redis does.
  if (!reply || reply->type != RedisReply::Type::kString) return std::nullopt;
  return DecodeSharedCacheItem(reply->text);
}

void TfrxRedisCacheStore::AddRun(const std::string& run_id, const Run& run, int64_t lifetime) {
  std::string value;
  PutText(value, run.slot);
  PutText(value, run.report_name);
  pool_->Command({"SET", prefix_ + "run:" + run_id, value, "EX", std::to_string(lifetime)});
}

std::optional<TfrxSharedCacheStore::Run> TfrxRedisCacheStore::FindRun(const std::string& run_id) {
  const std::optional<RedisReply> reply = pool_->Command({"GET", prefix_ + "run:" + run_id});
  if (!reply || reply->type != RedisReply::Type::kString) return std::nullopt;
  TextReader in(reply->text);
  Run run;
  if (!in.Text(run.slot) || !in.Text(run.report_name) || !in.AtEnd()) return std::nullopt;
  return run;
}

int64_t TfrxRedisCacheStore::Count() {
  // Slots whose time is over have expired in Redis already; their entries go first.
  const std::string items = prefix_ + "items";
  // Removes every slot whose score is at or below now; when this command fails, the count is 0.
  if (!Ok(pool_->Command({"ZREMRANGEBYSCORE", items, "-inf", std::to_string(NowMs())}))) return 0;
  const std::optional<RedisReply> reply = pool_->Command({"ZCARD", items});
  return reply && reply->type == RedisReply::Type::kInteger ? reply->integer : 0;
}

}  // namespace rs
