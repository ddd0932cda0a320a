#include "server/sessions/server_cache.h"

#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <limits>
#include <optional>
#include <stdexcept>

#include "platform/file_system.h"
#include "platform/guid.h"
#include "platform/local_time.h"
#include "platform/text/ascii_case.h"
#include "server/admin/reports_list.h"
#include "server/admin/server_log.h"
#include "server/core/config.h"
#include "server/sessions/redis_cache_store.h"

namespace rs {

namespace {

// Items stored under an identifier (results of dialog reports, kept for a later export or
// print) live this many times the latency, but not longer than a week.
constexpr int64_t kIdLifetimeFactor = 20;
constexpr int64_t kMaxIdLifetimeSeconds = 7 * 86400;

// A per-process start value, so that nobody can prepare variable lists that share a digest.
uint64_t DigestSeed() {
  static const uint64_t seed = [] {
    const std::string guid = NewGuidHex();
    return std::stoull(guid.substr(0, 16), nullptr, 16);
  }();
  return seed;
}

// FNV-1a over the bytes, each text preceded by its length so that ("ab","c") differs from ("a","bc").
void Feed(uint64_t& h, std::string_view text) {
  constexpr uint64_t kPrime = 0x100000001b3ull;
  uint64_t n = text.size();
  for (int i = 0; i < 8; ++i, n >>= 8) h = (h ^ (n & 0xff)) * kPrime;
  for (unsigned char c : text) h = (h ^ c) * kPrime;
}

uint64_t Finish(uint64_t h) {  // spreads the bits (the splitmix64 finaliser)
  h ^= h >> 30;
  h *= 0xbf58476d1ce4e5b9ull;
  h ^= h >> 27;
  h *= 0x94d049bb133111ebull;
  return h ^ (h >> 31);
}

int64_t HeapBytes(const std::string& s) {
  return s.capacity() > 15 ? static_cast<int64_t>(s.capacity()) + 1 : 0;  // beyond the inline buffer
}

TfrxServerCache::Settings SettingsFromConfig() {
  TfrxConfig& config = GlobalConfig();
  TfrxServerCache::Settings s;
  s.memory = config.GetValue("server.cache.target") == "memory";
  s.path = FolderPath(ResolvePath(config.GetValue("server.cache.path"), config.ConfigFolder()));
  s.active = config.GetBool("server.cache.active");
  const std::string latency = config.GetValue("server.cache.defaultlatency");
  if (latency.empty()) throw ConversionError("server.cache.defaultlatency", latency);
  s.default_latency = config.GetNumber("server.cache.defaultlatency");
  if (int64_t mb = config.GetNumber("server.cache.maxmemory"); mb > 0) s.max_memory_bytes = mb << 20;
  if (EqualsIgnoreCase(config.GetValue("server.cache.target"), "redis")) {
    s.redis = config.GetValue("server.cache.redis");
    if (s.redis.empty()) s.redis = "127.0.0.1:6379";
  }
  return s;
}

// The slot of an ordinary item in a shared store: the same in every process (unlike the
// seeded index key), and a cryptographic digest, so that nobody can make two variable lists
// share a slot and push each other's results out.
std::string SharedSlot(const std::string& report_name, const TfrxCacheKey& variables) {
  std::string text;
  auto add = [&text](std::string_view part) {
    text += std::to_string(part.size());
    text += ':';
    text += part;
  };
  add(LowerAscii(report_name));
  add(variables.Present() ? "1" : "0");
  for (const auto& [name, value] : variables.Variables()) {
    add(name);
    add(value);
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("no SHA-256 digest");
  static constexpr char kHex[] = "0123456789abcdef";
  std::string slot = "k:";
  for (unsigned int i = 0; i < size; ++i) {
    slot += kHex[digest[i] >> 4];
    slot += kHex[digest[i] & 15];
  }
  return slot;
}

// The slot of an item stored under an identifier.
std::string SharedIdSlot(const std::string& id) { return "i:" + LowerAscii(id); }

std::unique_ptr<TfrxSharedCacheStore> SharedStoreOf(const std::string& address) {
  if (address.empty()) return nullptr;
  try {
    return std::make_unique<TfrxRedisCacheStore>(address);
  } catch (const std::invalid_argument&) {
    throw ConversionError("server.cache.redis", address);
  }
}

}  // namespace

TfrxCacheKey::TfrxCacheKey(const CacheVariables* variables) : present_(variables != nullptr) {
  uint64_t h = DigestSeed() ^ (present_ ? 1 : 0);
  if (variables) {
    bytes_ = sizeof(TfrxCacheKey);
    variables_.reserve(variables->size());
    for (const auto& [name, value] : *variables) variables_.emplace_back(LowerAscii(name), value);
    std::sort(variables_.begin(), variables_.end());
    for (const auto& [name, value] : variables_) {
      Feed(h, name);
      Feed(h, value);
      bytes_ += static_cast<int64_t>(sizeof(std::pair<std::string, std::string>)) + HeapBytes(name) + HeapBytes(value);
    }
  }
  digest_ = Finish(h);
}

bool EqualCacheVariables(const CacheVariables* a, const CacheVariables* b) {
  return TfrxCacheKey(a) == TfrxCacheKey(b);
}

TfrxServerCache::CacheFile::~CacheFile() { unlink(name.c_str()); }

TfrxServerCache::TfrxServerCache()
    : TfrxServerCache(SettingsFromConfig(), nullptr, true) {}

TfrxServerCache::TfrxServerCache(Settings settings, LatencyOf latency_of, bool start_thread)
    : settings_(std::move(settings)),
      latency_of_(std::move(latency_of)),
      shared_(SharedStoreOf(settings_.redis)),
      active_(settings_.active),
      memory_cache_(settings_.memory && !shared_) {
  if (!latency_of_) {
    const int64_t fallback = settings_.default_latency;
    latency_of_ = [fallback](const std::string& name) {
      TfrxServerReportsList* list = GlobalReportsList();
      return list ? list->GetCacheLatency(name) : fallback;
    };
  }
  DeleteOldFiles();
  if (start_thread) thread_ = std::thread([this] { Run(); });
}

TfrxServerCache::~TfrxServerCache() {
  Clear();
  Terminate();
  if (thread_.joinable()) thread_.join();
}

void TfrxServerCache::Terminate() {
  {
    std::lock_guard wake(wake_lock_);
    stop_ = true;
  }
  wake_.notify_all();
}

void TfrxServerCache::Run() {
  while (!stop_) {
    if (expiring_) {
      try {
        ExpirePass();
      } catch (const std::exception& e) {
        LogError(NowText() + "\tcache expiry failed: " + e.what());
      }
    }
    std::unique_lock wake(wake_lock_);
    wake_.wait_for(wake, std::chrono::seconds(10), [this] { return stop_.load(); });
  }
}

void TfrxServerCache::DeleteOldFiles() const {
  for (const FolderEntry& e : ListFolder(settings_.path))
    if (e.is_regular && e.name.rfind("$fr", 0) == 0) unlink((settings_.path + e.name).c_str());
}

uint64_t TfrxServerCache::IndexKey(const std::string& report_name, const TfrxCacheKey& variables) {
  uint64_t h = DigestSeed();
  Feed(h, LowerAscii(report_name));
  return Finish(h ^ variables.Digest());
}

void TfrxServerCache::AddReport(std::string_view prepared, const std::string& report_name,
                                const TfrxCacheKey& variables, const std::string& id,
                                const std::string& internal_id) {
  if (!active_) return;
  if (shared_) {
    AddShared(prepared, report_name, variables, id, internal_id);
    return;
  }
  // Items kept under an id are found by it alone: they need no variables. The copy is made
  // before the lock is taken.
  std::unique_ptr<TfrxCacheKey> key = id.empty() ? std::make_unique<TfrxCacheKey>(variables) : nullptr;
  std::lock_guard guard(lock_);
  if (!active_) return;  // closed while this store waited for the lock
  const int64_t lifetime = Lifetime(report_name, !id.empty());
  if (lifetime <= 0) return;
  Item item;
  item.seq = next_seq_++;
  item.report_name = report_name;
  item.internal_id = internal_id;
  if (key) {
    item.memory = key->Bytes();
    // Variables stay in memory whatever happens to the pages: when they do not fit in the budget,
    // the result is not kept (the next request prepares it again).
    if (memory_bytes_ + item.memory > settings_.max_memory_bytes) return;
    item.index_key = IndexKey(report_name, *key);
    item.variables = std::move(key);
  }
  item.exp_time = Clock::now() + std::chrono::seconds(lifetime);
  const int64_t pages = static_cast<int64_t>(prepared.size());
  const bool fits = memory_bytes_ + item.memory + pages <= settings_.max_memory_bytes;
  if (memory_cache_ && fits) {
    try {
      item.stream = std::make_shared<const std::string>(prepared);
      item.memory += pages;
    } catch (const std::bad_alloc&) {
      memory_cache_ = false;  // memory is short: files from now on
    }
  }
  if (!item.stream) {
    const std::string file_name = settings_.path + "$fr" + NewGuidHex() + ".tmp";
    item.file = std::make_shared<CacheFile>(CacheFile{file_name});
    if (!ForceDirectories(settings_.path) || !WriteWholeFile(file_name, prepared)) {
      item.file.reset();  // deletes what was written
      LogError(NowText() + "\tcache write error: " + file_name + "; the report cache is switched off");
      Close();
      return;
    }
  }
  item.session_id = id;
  memory_bytes_ += item.memory;
  items_.push_back(std::move(item));
  const auto it = std::prev(items_.end());
  if (id.empty()) by_key_.emplace(it->index_key, it);
  else by_id_.emplace(LowerAscii(id), it);
}

// The first item in insertion order that is either an ordinary item of this report with equal
// variables, or the item of this report stored under id.
TfrxServerCache::Items::iterator TfrxServerCache::IndexOf(const std::string& report_name,
                                                          const TfrxCacheKey& variables, const std::string& id) {
  auto best = items_.end();
  auto consider = [&](Items::iterator it, bool compare_variables) {
    if (best != items_.end() && best->seq < it->seq) return;
    if (Accepts(it->report_name, compare_variables ? it->variables.get() : nullptr, report_name, variables)) best = it;
  };
  for (auto [at, end] = by_key_.equal_range(IndexKey(report_name, variables)); at != end; ++at)
    consider(at->second, true);
  if (!id.empty())
    for (auto [at, end] = by_id_.equal_range(LowerAscii(id)); at != end; ++at) consider(at->second, false);
  return best;
}

bool TfrxServerCache::Accepts(const std::string& item_report, const TfrxCacheKey* item_variables,
                              const std::string& report_name, const TfrxCacheKey& variables) {
  if (!EqualsIgnoreCase(item_report, report_name)) return false;
  if (!item_variables) return true;
  ++full_comparisons_;
  return *item_variables == variables;
}

int64_t TfrxServerCache::Lifetime(const std::string& report_name, bool under_id) const {
  // Latencies are seconds of a 32-bit count; larger ones would overflow the expiry time.
  const int64_t latency = std::min<int64_t>(latency_of_(report_name), std::numeric_limits<int32_t>::max());
  if (latency <= 0) return 0;
  return under_id ? std::min(latency * kIdLifetimeFactor, std::max(latency, kMaxIdLifetimeSeconds)) : latency;
}

bool TfrxServerCache::Load(const Found& found, const Loader& load, const std::string& id) {
  try {
    if (found.stream) {
      load(*found.stream);
      return true;
    }
    if (!found.file || !FileExists(found.file->name)) return false;
    std::optional<std::string> bytes = ReadWholeFile(found.file->name);
    if (!bytes) throw std::runtime_error("cannot read the file");
    load(*bytes);
    return true;
  } catch (const std::exception& e) {
    LogError(NowText() + "\t" + id + "\tcache read error: " + (found.file ? found.file->name : std::string()) + " " +
             e.what());
    return false;
  }
}

bool TfrxServerCache::Item::Answers(const std::string& run_id) const {
  return internal_id == run_id || std::find(reader_ids.begin(), reader_ids.end(), run_id) != reader_ids.end();
}

bool TfrxServerCache::GetCachedStream(const Loader& load, const std::string& report_name,
                                      const TfrxCacheKey& variables, const std::string& id,
                                      const std::string& reader_id) {
  if (!active_) return false;
  if (shared_) return GetShared(load, report_name, variables, id, reader_id);
  Found found;
  {
    std::lock_guard guard(lock_);
    if (!active_) return false;
    auto it = IndexOf(report_name, variables, id);
    if (it == items_.end()) return false;
    found = {it->stream, it->file};
    if (!reader_id.empty() && !it->Answers(reader_id)) {
      it->reader_ids.push_back(reader_id);
      if (it->reader_ids.size() > kMaxReaderIds) it->reader_ids.pop_front();
    }
  }
  // The pages are shared with the item (or its file kept until this read is done): loading them
  // needs no lock.
  if (!Load(found, load, id)) return false;
  if (TfrxServerLog* log = GlobalLog()) log->StatAddCacheHit();
  return true;
}

bool TfrxServerCache::GetCachedReportById(const Loader& load, const std::string& id) {
  if (!active_) return false;
  if (shared_) return GetSharedById(load, id);
  Found found;
  {
    std::lock_guard guard(lock_);
    if (!active_) return false;
    auto it = std::find_if(items_.begin(), items_.end(), [&](const Item& item) { return item.Answers(id); });
    if (it == items_.end()) return false;
    found = {it->stream, it->file};
  }
  Load(found, load, id);
  if (TfrxServerLog* log = GlobalLog()) log->StatAddCacheHit();
  return true;
}

std::string TfrxServerCache::ReportNameOfId(const std::string& id) const {
  if (shared_) return SharedReportNameOfId(id);
  std::lock_guard guard(lock_);
  for (const Item& item : items_)
    if (EqualsIgnoreCase(item.session_id, id) || item.Answers(id)) return item.report_name;
  return {};
}

void TfrxServerCache::DropItem(Items::iterator it) {
  memory_bytes_ -= it->memory;
  auto unindex = [it](auto& index, const auto& key) {
    for (auto [at, end] = index.equal_range(key); at != end; ++at)
      if (at->second == it) {
        index.erase(at);
        return;
      }
  };
  if (it->session_id.empty()) unindex(by_key_, it->index_key);
  else unindex(by_id_, LowerAscii(it->session_id));
  items_.erase(it);  // the file goes with its last holder
}

void TfrxServerCache::ExpirePass(Clock::time_point now) {
  std::lock_guard guard(lock_);
  for (auto it = items_.begin(); it != items_.end();) {
    auto next = std::next(it);
    if (it->exp_time <= now) DropItem(it);
    it = next;
  }
}

void TfrxServerCache::Clear() {
  std::lock_guard guard(lock_);
  while (!items_.empty()) DropItem(items_.begin());
  DeleteOldFiles();
}

void TfrxServerCache::Close() {
  std::lock_guard guard(lock_);
  if (!active_) return;
  expiring_ = false;
  Clear();
  active_ = false;
}

void TfrxServerCache::Open() {
  if (active_) return;
  expiring_ = true;
  active_ = true;
}

int64_t TfrxServerCache::Count() const {
  if (shared_) return shared_->Count();
  std::lock_guard guard(lock_);
  return static_cast<int64_t>(items_.size());
}

int64_t TfrxServerCache::MemoryBytes() const {
  std::lock_guard guard(lock_);
  return memory_bytes_;
}

}  // namespace rs

namespace rs {

void TfrxServerCache::AddShared(std::string_view prepared, const std::string& report_name,
                                const TfrxCacheKey& variables, const std::string& id, const std::string& internal_id) {
  const int64_t lifetime = Lifetime(report_name, !id.empty());
  if (lifetime <= 0) return;
  SharedCacheItem item;
  item.report_name = report_name;
  if (id.empty()) {  // items kept under an id are found by it alone: they keep no variables
    item.has_variables = variables.Present();
    item.variables = variables.Variables();
  }
  item.pages.assign(prepared);
  shared_->Put(id.empty() ? SharedSlot(report_name, variables) : SharedIdSlot(id), item, lifetime, internal_id);
}

bool TfrxServerCache::GetShared(const Loader& load, const std::string& report_name, const TfrxCacheKey& variables,
                                const std::string& id, const std::string& reader_id) {
  // The ordinary item of these variables first, else the item stored under id.
  std::string slot = SharedSlot(report_name, variables);
  std::optional<SharedCacheItem> item = shared_->Get(slot);
  if (item) {
    const TfrxCacheKey stored(item->has_variables ? &item->variables : nullptr);
    if (!Accepts(item->report_name, &stored, report_name, variables)) item.reset();
  }
  if (!item && !id.empty()) {
    slot = SharedIdSlot(id);
    item = shared_->Get(slot);
    if (item && !Accepts(item->report_name, nullptr, report_name, variables)) item.reset();
  }
  if (!item) return false;
  // The result pages of the run served name its own identifier: it answers to it from now on,
  // in every process.
  if (!reader_id.empty()) {
    const bool under_id = slot.rfind("i:", 0) == 0;
    shared_->AddRun(reader_id, {slot, item->report_name}, Lifetime(item->report_name, under_id));
  }
  Found found;
  found.stream = std::make_shared<const std::string>(std::move(item->pages));
  if (!Load(found, load, id)) return false;
  if (TfrxServerLog* log = GlobalLog()) log->StatAddCacheHit();
  return true;
}

bool TfrxServerCache::GetSharedById(const Loader& load, const std::string& id) {
  const std::optional<TfrxSharedCacheStore::Run> run = shared_->FindRun(id);
  if (!run) return false;
  std::optional<SharedCacheItem> item = shared_->Get(run->slot);
  if (!item) return false;
  Found found;
  found.stream = std::make_shared<const std::string>(std::move(item->pages));
  Load(found, load, id);
  if (TfrxServerLog* log = GlobalLog()) log->StatAddCacheHit();
  return true;
}

std::string TfrxServerCache::SharedReportNameOfId(const std::string& id) const {
  if (std::optional<TfrxSharedCacheStore::Run> run = shared_->FindRun(id)) return run->report_name;
  if (std::optional<SharedCacheItem> item = shared_->Get(SharedIdSlot(id))) return item->report_name;
  return {};
}

}  // namespace rs
