#include "server/sessions/server_cache.h"

#include <unistd.h>

#include <algorithm>
#include <limits>
#include <exception>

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

bool EqualCacheVariables(const CacheVariables* a, const CacheVariables* b) {
  if (!a || !b) return !a && !b;
  if (a->size() != b->size()) return false;
  for (const auto& variable : *a) {
    auto other = std::find_if(b->begin(), b->end(), [&](const auto& v) { return EqualsIgnoreCase(v.first, variable.first); });
    if (other == b->end() || other->second != variable.second) return false;
  }
  return true;
}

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

void TfrxServerCache::AddReport(std::string_view prepared, const std::string& report_name,
                                const CacheVariables* variables, const std::string& id,
                                const std::string& internal_id) {
  if (!active_) return;
  std::lock_guard guard(lock_);
  if (!active_) return;  // closed while this store waited for the lock
  // Latencies are seconds of a 32-bit count; larger ones would overflow the expiry time.
  const int64_t latency = std::min<int64_t>(latency_of_(report_name), std::numeric_limits<int32_t>::max());
  if (latency <= 0) return;
  Item item;
  item.report_name = report_name;
  item.internal_id = internal_id;
  if (variables) item.variables = std::make_unique<CacheVariables>(*variables);
  int64_t lifetime = latency;
  if (!id.empty()) lifetime = std::min(latency * kIdLifetimeFactor, std::max(latency, kMaxIdLifetimeSeconds));
  item.exp_time = Clock::now() + std::chrono::seconds(lifetime);
  const bool fits = memory_bytes_ + static_cast<int64_t>(prepared.size()) <= settings_.max_memory_bytes;
  if (memory_cache_ && fits) {
    try {
      item.stream = std::make_shared<const std::string>(prepared);
      memory_bytes_ += static_cast<int64_t>(prepared.size());
    } catch (const std::bad_alloc&) {
      memory_cache_ = false;  // memory is short: files from now on
    }
  }
  if (!item.stream) {
    item.file_name = settings_.path + "$fr" + NewGuidHex() + ".tmp";
    if (!ForceDirectories(settings_.path) || !WriteWholeFile(item.file_name, prepared)) {
      unlink(item.file_name.c_str());
      LogError(NowText() + "\tcache write error: " + item.file_name + "; the report cache is switched off");
      Close();
      return;
    }
  }
  item.session_id = id;
  items_.push_back(std::move(item));
}

TfrxServerCache::Items::iterator TfrxServerCache::IndexOf(const std::string& report_name,
                                                          const CacheVariables* variables, const std::string& id) {
  return std::find_if(items_.begin(), items_.end(), [&](const Item& item) {
    if (item.session_id.empty())
      return EqualsIgnoreCase(item.report_name, report_name) && EqualCacheVariables(item.variables.get(), variables);
    // An item kept under an identifier serves only the report that stored it.
    return EqualsIgnoreCase(item.session_id, id) && EqualsIgnoreCase(item.report_name, report_name);
  });
}

bool TfrxServerCache::LoadItem(const Item& item, const Loader& load, const std::string& id) {
  try {
    if (item.stream) {
      load(*item.stream);
      return true;
    }
    if (!FileExists(item.file_name)) return false;
    std::optional<std::string> bytes = ReadWholeFile(item.file_name);
    if (!bytes) throw std::runtime_error("cannot read the file");
    load(*bytes);
    return true;
  } catch (const std::exception& e) {
    LogError(NowText() + "\t" + id + "\tcache read error: " + item.file_name + " " + e.what());
    return false;
  }
}

bool TfrxServerCache::GetCachedStream(const Loader& load, const std::string& report_name,
                                      const CacheVariables* variables, const std::string& id) {
  if (!active_) return false;
  std::lock_guard guard(lock_);
  if (!active_) return false;
  auto it = IndexOf(report_name, variables, id);
  if (it == items_.end() || !LoadItem(*it, load, id)) return false;
  if (TfrxServerLog* log = GlobalLog()) log->StatAddCacheHit();
  return true;
}

bool TfrxServerCache::GetCachedReportById(const Loader& load, const std::string& id) {
  if (!active_) return false;
  std::lock_guard guard(lock_);
  if (!active_) return false;
  auto it = std::find_if(items_.begin(), items_.end(), [&](const Item& item) { return item.internal_id == id; });
  if (it == items_.end()) return false;
  LoadItem(*it, load, id);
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
  if (it->stream) memory_bytes_ -= static_cast<int64_t>(it->stream->size());
  if (!it->file_name.empty()) unlink(it->file_name.c_str());
  items_.erase(it);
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
