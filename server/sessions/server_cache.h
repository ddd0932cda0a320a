// The cache of prepared reports: the pages of recent runs, in memory or in "$fr*.tmp" files of the
// cache folder, found again by report name and variables within the report's cache latency, or
// by the identifier of the run that stored them. A thread removes expired items.
//
// The cache holds prepared pages as the bytes of the prepared-report format; the caller turns
// them into pages through a loader, so the cache knows nothing of the engine.
//
// Look-ups go through an index: the digest of the report name and the variables (computed by the
// caller, once per request and outside the lock) leads to the items stored under it, whose
// variables are then compared exactly. The variables of every item count in the memory budget.
//
// With a shared store (target "redis"), items live there instead, so that several server
// processes answer from each other's results: slots are named by a digest of the report name
// and variables that is the same in every process (or by the identifier), the variables are
// stored beside the pages and compared exactly as for local items, and the identifiers of the
// runs that stored or were served an item lead to it in the store too. The store expires items
// by the same lifetimes; a store that cannot be reached makes every look-up a miss.
//
// Thread safety: every operation may be called from any thread. One re-entrant lock guards the
// items and the index; pages are loaded outside it, so a large item being read does not hold up
// the look-ups of others.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace rs {

class TfrxSharedCacheStore;

// A report's variables as name and value text, in the report's order.
using CacheVariables = std::vector<std::pair<std::string, std::string>>;

// Variables as the cache compares them: names in lower case, sorted, with a digest of the
// whole. Two keys are equal when both are absent, or both hold the same names (letter case
// aside) with the same values (order aside).
class TfrxCacheKey {
 public:
  // Absent when variables is null. Implicit, so that a variable list can be passed where a key
  // is asked for; a caller that asks more than once should build the key once.
  TfrxCacheKey(const CacheVariables* variables);  // NOLINT(google-explicit-constructor)

  bool Present() const { return present_; }
  uint64_t Digest() const { return digest_; }
  // Memory the key takes when an item keeps it.
  int64_t Bytes() const { return bytes_; }
  const CacheVariables& Variables() const { return variables_; }
  bool operator==(const TfrxCacheKey& other) const {
    return digest_ == other.digest_ && present_ == other.present_ && variables_ == other.variables_;
  }

 private:
  bool present_ = false;
  CacheVariables variables_;
  uint64_t digest_ = 0;
  int64_t bytes_ = 0;
};

// Both absent, or the same names with equal values (order aside).
bool EqualCacheVariables(const CacheVariables* a, const CacheVariables* b);

class TfrxServerCache {
 public:
  struct Settings {
    bool active = true;
    bool memory = true;                      // keep pages in memory rather than in files
    std::string path;                        // cache folder, ending in "/"
    int64_t default_latency = 300;           // seconds
    int64_t max_memory_bytes = 256ll << 20;  // beyond it, pages go to files and variables are not kept
    std::string redis;                       // not empty: items live in the Redis server at this address
  };
  using Clock = std::chrono::steady_clock;
  // Turns stored bytes into the caller's prepared pages; throws std::exception when they are unusable.
  using Loader = std::function<void(std::string_view prepared)>;
  // Seconds a report's result may be cached (0: never); by default the reports list decides.
  using LatencyOf = std::function<int64_t(const std::string& report_name)>;

  // Reads server.cache.* (server.cache.defaultlatency strictly: ConversionError when it is not a
  // number, server.cache.redis too when it is not an address), deletes cache files of an earlier
  // run and starts the expiry thread.
  TfrxServerCache();
  TfrxServerCache(Settings settings, LatencyOf latency_of, bool start_thread);
  ~TfrxServerCache();
  TfrxServerCache(const TfrxServerCache&) = delete;
  TfrxServerCache& operator=(const TfrxServerCache&) = delete;

  // Stores a successful run's pages. id: the run's session identifier once a dialog was shown
  // (such items are found by id only and keep no variables), else empty; internal_id: the run's
  // session identifier. An ordinary item whose variables do not fit in the memory budget is not
  // stored.
  void AddReport(std::string_view prepared, const std::string& report_name, const TfrxCacheKey& variables,
                 const std::string& id, const std::string& internal_id);
  // Loads a cached result of the same report and variables, or the item of the same report
  // stored under id. reader_id: the session identifier of the run served from the item; its
  // result pages name that identifier, so the item answers to it as to its own run's afterwards
  // (GetCachedReportById, ReportNameOfId: printing a result that came from the cache).
  bool GetCachedStream(const Loader& load, const std::string& report_name, const TfrxCacheKey& variables,
                       const std::string& id, const std::string& reader_id = {});
  // Loads the result prepared by the run with this session identifier (or served to it). Also
  // true when the item exists but its pages cannot be loaded.
  bool GetCachedReportById(const Loader& load, const std::string& id);
  // The report name of the item stored by (or served to) the run with this session identifier,
  // or empty.
  std::string ReportNameOfId(const std::string& id) const;

  // Drops the items of this process; those of a shared store are left to the others (they expire there).
  void Clear();
  void Close();  // stops serving and storing; drops every item of this process
  void Open();
  void Terminate();  // asks the expiry thread to stop
  void ExpirePass(Clock::time_point now = Clock::now());

  int64_t Count() const;  // with a shared store: its items, of every process
  bool Shared() const { return shared_ != nullptr; }
  bool Active() const { return active_; }
  bool MemoryCache() const { return memory_cache_; }
  // Memory the items take: their variables, and their pages when kept in memory.
  int64_t MemoryBytes() const;
  // Items whose variables were compared in full by look-ups so far (digest matches).
  int64_t FullComparisons() const { return full_comparisons_; }
  const std::string& CachePath() const { return settings_.path; }

 private:
  // A cache file, deleted when the last holder lets go: an item, or a look-up reading it.
  struct CacheFile {
    std::string name;
    ~CacheFile();
  };
  struct Item {
    uint64_t seq = 0;  // insertion order
    std::string report_name;
    std::unique_ptr<TfrxCacheKey> variables;  // none for items stored under an id
    uint64_t index_key = 0;
    std::shared_ptr<CacheFile> file;
    Clock::time_point exp_time;
    std::string session_id;
    std::shared_ptr<const std::string> stream;
    std::string internal_id;
    // The runs served from the item, newest last; only the latest kMaxReaderIds are kept, so a
    // popular item does not grow without bound (an older run's print request then finds nothing).
    std::deque<std::string> reader_ids;
    int64_t memory = 0;  // what the item counts in the budget
    bool Answers(const std::string& run_id) const;
  };
  static constexpr size_t kMaxReaderIds = 64;
  using Items = std::list<Item>;
  // What a look-up needs to load an item's pages after the lock is released.
  struct Found {
    std::shared_ptr<const std::string> stream;
    std::shared_ptr<CacheFile> file;
  };

  // Whether an item of item_report with item_variables (null: an item stored under an id, found
  // by it alone) answers a look-up of report_name with variables.
  bool Accepts(const std::string& item_report, const TfrxCacheKey* item_variables, const std::string& report_name,
               const TfrxCacheKey& variables);
  static uint64_t IndexKey(const std::string& report_name, const TfrxCacheKey& variables);
  Items::iterator IndexOf(const std::string& report_name, const TfrxCacheKey& variables, const std::string& id);
  static bool Load(const Found& found, const Loader& load, const std::string& id);
  void DropItem(Items::iterator it);
  int64_t Lifetime(const std::string& report_name, bool under_id) const;  // seconds; 0: not cached
  void AddShared(std::string_view prepared, const std::string& report_name, const TfrxCacheKey& variables,
                 const std::string& id, const std::string& internal_id);
  bool GetShared(const Loader& load, const std::string& report_name, const TfrxCacheKey& variables,
                 const std::string& id, const std::string& reader_id);
  bool GetSharedById(const Loader& load, const std::string& id);
  std::string SharedReportNameOfId(const std::string& id) const;
  void DeleteOldFiles() const;
  void Run();

  Settings settings_;
  LatencyOf latency_of_;
  std::unique_ptr<TfrxSharedCacheStore> shared_;
  std::atomic<bool> active_;
  std::atomic<bool> memory_cache_;
  std::atomic<bool> expiring_{true};

  mutable std::recursive_mutex lock_;
  Items items_;
  uint64_t next_seq_ = 0;
  // Ordinary items by IndexKey; items stored under an id by their id in lower case.
  std::unordered_multimap<uint64_t, Items::iterator> by_key_;
  std::unordered_multimap<std::string, Items::iterator> by_id_;
  int64_t memory_bytes_ = 0;
  std::atomic<int64_t> full_comparisons_{0};

  std::mutex wake_lock_;
  std::condition_variable wake_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TfrxServerCache* GlobalCache();
void SetGlobalCache(TfrxServerCache* cache);

}  // namespace rs
