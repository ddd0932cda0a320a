// The cache of prepared reports: the pages of recent runs, in memory or in "$fr*.tmp" files of the
// cache folder, found again by report name and variables within the report's cache latency, or
// by the identifier of the run that stored them. A thread removes expired items.
//
// The cache holds prepared pages as the bytes of the prepared-report format; the caller turns
// them into pages through a loader, so the cache knows nothing of the engine.
//
// Thread safety: every operation may be called from any thread. One re-entrant lock is held for
// a whole store, look-up (loading included) or expiry pass.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace rs {

// A report's variables as name and value text, in the report's order.
using CacheVariables = std::vector<std::pair<std::string, std::string>>;

// Both absent, or the same names with equal values (order aside).
bool EqualCacheVariables(const CacheVariables* a, const CacheVariables* b);

class TfrxServerCache {
 public:
  struct Settings {
    bool active = true;
    bool memory = true;                      // keep pages in memory rather than in files
    std::string path;                        // cache folder, ending in "/"
    int64_t default_latency = 300;           // seconds
    int64_t max_memory_bytes = 256ll << 20;  // beyond it, items go to files
  };
  using Clock = std::chrono::steady_clock;
  // Turns stored bytes into the caller's prepared pages; throws std::exception when they are unusable.
  using Loader = std::function<void(std::string_view prepared)>;
  // Seconds a report's result may be cached (0: never); by default the reports list decides.
  using LatencyOf = std::function<int64_t(const std::string& report_name)>;

  // Reads server.cache.* (server.cache.defaultlatency strictly: ConversionError when it is not a
  // number), deletes cache files of an earlier run and starts the expiry thread.
  TfrxServerCache();
  TfrxServerCache(Settings settings, LatencyOf latency_of, bool start_thread);
  ~TfrxServerCache();
  TfrxServerCache(const TfrxServerCache&) = delete;
  TfrxServerCache& operator=(const TfrxServerCache&) = delete;

  // Stores a successful run's pages. id: the run's session identifier once a dialog was shown
  // (such items are found by id only), else empty; internal_id: the run's session identifier.
  void AddReport(std::string_view prepared, const std::string& report_name, const CacheVariables* variables,
                 const std::string& id, const std::string& internal_id);
  // Loads a cached result of the same report and variables, or the item of the same report
  // stored under id.
  bool GetCachedStream(const Loader& load, const std::string& report_name, const CacheVariables* variables,
                       const std::string& id);
  // Loads the result prepared by the run with this session identifier. Also true when the item
  // exists but its pages cannot be loaded.
  bool GetCachedReportById(const Loader& load, const std::string& id);
  // The report name of the item stored by the run with this session identifier, or empty.
  std::string ReportNameOfId(const std::string& id) const;

  void Clear();
  void Close();  // stops serving and storing; drops every item
  void Open();
  void Terminate();  // asks the expiry thread to stop
  void ExpirePass(Clock::time_point now = Clock::now());

  int64_t Count() const;
  bool Active() const { return active_; }
  bool MemoryCache() const { return memory_cache_; }
  int64_t MemoryBytes() const;
  const std::string& CachePath() const { return settings_.path; }

 private:
  struct Item {
    std::string report_name;
    std::unique_ptr<CacheVariables> variables;
    std::string file_name;
    Clock::time_point exp_time;
    std::string session_id;
    std::shared_ptr<const std::string> stream;
    std::string internal_id;
  };
  using Items = std::list<Item>;

  Items::iterator IndexOf(const std::string& report_name, const CacheVariables* variables, const std::string& id);
  bool LoadItem(const Item& item, const Loader& load, const std::string& id);
  void DropItem(Items::iterator it);
  void DeleteOldFiles() const;
  void Run();

  Settings settings_;
  LatencyOf latency_of_;
  std::atomic<bool> active_;
  std::atomic<bool> memory_cache_;
  std::atomic<bool> expiring_{true};

  mutable std::recursive_mutex lock_;
  Items items_;
  int64_t memory_bytes_ = 0;

  std::mutex wake_lock_;
  std::condition_variable wake_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TfrxServerCache* GlobalCache();
void SetGlobalCache(TfrxServerCache* cache);

}  // namespace rs
