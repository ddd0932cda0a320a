// The shared store of the report cache in Redis. Keys, under a prefix:
//   item:<slot>  the item (report name, variables, pages), with the item's lifetime as expiry
//   run:<id>     the slot and report name of the item a run stored or was served
//   items        a sorted set of slots by expiry time, for the count of items
// Every operation is one short command or a few; when Redis cannot be reached they find
// nothing and store nothing (the pool logs the outage).
#pragma once

#include <memory>
#include <string>

#include "server/sessions/shared_cache_store.h"

namespace rs {

class RedisConnectionPool;

class TfrxRedisCacheStore final : public TfrxSharedCacheStore {
 public:
  // address as RedisConnectionPool takes it; std::invalid_argument when it is malformed.
  explicit TfrxRedisCacheStore(const std::string& address, std::string prefix = "rs:cache:");
  ~TfrxRedisCacheStore() override;

  void Put(const std::string& slot, const SharedCacheItem& item, int64_t lifetime, const std::string& run_id) override;
  std::optional<SharedCacheItem> Get(const std::string& slot) override;
  void AddRun(const std::string& run_id, const Run& run, int64_t lifetime) override;
  std::optional<Run> FindRun(const std::string& run_id) override;
  int64_t Count() override;

 private:
  std::unique_ptr<RedisConnectionPool> pool_;
  std::string prefix_;
};

// The byte form of an item as it is kept in Redis; Decode gives empty for bytes it did not write.
std::string EncodeSharedCacheItem(const SharedCacheItem& item);
std::optional<SharedCacheItem> DecodeSharedCacheItem(std::string_view bytes);

}  // namespace rs
