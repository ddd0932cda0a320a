#include "server/sessions/server_cache.h"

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
  return s;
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
      active_(settings_.active),
      memory_cache_(settings_.memory) {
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
  // Items kept under an id are found by it alone: they need no variables. The copy is made
  // before the lock is taken.
  std::unique_ptr<TfrxCacheKey> key = id.empty() ? std::make_unique<TfrxCacheKey>(variables) : nullptr;
  std::lock_guard guard(lock_);
  if (!active_) return;  // closed while this store waited for the lock
  // Latencies are seconds of a 32-bit count; larger ones would overflow the expiry time.
  const int64_t latency = std::min<int64_t>(latency_of_(report_name), std::numeric_limits<int32_t>::max());
  if (latency <= 0) return;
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
  int64_t lifetime = latency;
  if (!id.empty()) lifetime = std::min(latency * kIdLifetimeFactor, std::max(latency, kMaxIdLifetimeSeconds));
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
    if (!EqualsIgnoreCase(it->report_name, report_name)) return;
    if (compare_variables) {
      ++full_comparisons_;
      if (!(*it->variables == variables)) return;
    }
    best = it;
  };
  for (auto [at, end] = by_key_.equal_range(IndexKey(report_name, variables)); at != end; ++at)
    consider(at->second, true);
  if (!id.empty())
    for (auto [at, end] = by_id_.equal_range(LowerAscii(id)); at != end; ++at) consider(at->second, false);
  return best;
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

bool TfrxServerCache::GetCachedStream(const Loader& load, const std::string& report_name,
                                      const TfrxCacheKey& variables, const std::string& id) {
  if (!active_) return false;
  Found found;
  {
    std::lock_guard guard(lock_);
    if (!active_) return false;
    auto it = IndexOf(report_name, variables, id);
    if (it == items_.end()) return false;
    found = {it->stream, it->file};
  }
  // The pages are shared with the item (or its file kept until this read is done): loading them
  // needs no lock.
  if (!Load(found, load, id)) return false;
  if (TfrxServerLog* log = GlobalLog()) log->StatAddCacheHit();
  return true;
}

bool TfrxServerCache::GetCachedReportById(const Loader& load, const std::string& id) {
  if (!active_) return false;
  Found found;
  {
    std::lock_guard guard(lock_);
    if (!active_) return false;
    auto it = std::find_if(items_.begin(), items_.end(), [&](const Item& item) { return item.internal_id == id; });
    if (it == items_.end()) return false;
    found = {it->stream, it->file};
  }
  Load(found, load, id);
  if (TfrxServerLog* log = GlobalLog()) log->StatAddCacheHit();
  return true;
}

std::string TfrxServerCache::ReportNameOfId(const std::string& id) const {
  std::lock_guard guard(lock_);
  for (const Item& item : items_)
    if (EqualsIgnoreCase(item.session_id, id) || item.internal_id == id) return item.report_name;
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
  std::lock_guard guard(lock_);
  return static_cast<int64_t>(items_.size());
}

int64_t TfrxServerCache::MemoryBytes() const {
  std::lock_guard guard(lock_);
  return memory_bytes_;
}

}  // namespace rs
