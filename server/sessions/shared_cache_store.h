// Where the report cache keeps its items when several server processes share them: the items
// in slots named by the cache, and the session identifiers of the runs that stored or were
// served an item, each leading to its slot. The store expires what it holds by itself; the
// cache decides what a look-up accepts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace rs {

struct SharedCacheItem {
  std::string report_name;
  bool has_variables = false;
  // Names in lower case, sorted, as the cache compares them.
  std::vector<std::pair<std::string, std::string>> variables;
  std::string pages;  // the prepared-report bytes
};

class TfrxSharedCacheStore {
 public:
  struct Run {
    std::string slot;
    std::string report_name;
  };
  virtual ~TfrxSharedCacheStore() = default;

  // Keeps item in slot for lifetime seconds (replacing what the slot held), and lets run_id
  // (when not empty) lead to it as long.
  virtual void Put(const std::string& slot, const SharedCacheItem& item, int64_t lifetime,
                   const std::string& run_id) = 0;
  // The item in slot; empty when there is none, or the store cannot be reached.
  virtual std::optional<SharedCacheItem> Get(const std::string& slot) = 0;
  // Lets run_id lead to slot for lifetime seconds.
  virtual void AddRun(const std::string& run_id, const Run& run, int64_t lifetime) = 0;
  virtual std::optional<Run> FindRun(const std::string& run_id) = 0;
  // Items held (0 when the store cannot be reached).
  virtual int64_t Count() = 0;
};

}  // namespace rs
