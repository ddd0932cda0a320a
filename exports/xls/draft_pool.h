// TDpDraftPool: worker threads that convert report pages into worksheets while the export goes
// on reading the next pages. The export thread fills one grid per page and hands it over as a
// draft; a free worker converts it; Wait hands back every draft in the order added.
//
// Guarantees: the pool waits for exactly the drafts it was given (a page range exports fewer
// pages than the report has); a conversion that throws marks its draft failed instead of
// losing it or stopping a worker; AddDraft holds the export thread back while twice as many
// drafts as there are workers wait, so only a few grids are in memory at a time. Destroying the
// pool stops and joins the workers, also when Wait was never called.
//
// Thread safety: AddDraft and Wait are called from one thread (the export's); the routine runs
// on the workers, one draft at a time each, and must only touch its draft and thread-safe state.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace rs::xls {

// A unit of work and its outcome. `error` is set (by the pool) when the routine threw.
struct TDpDraft {
  virtual ~TDpDraft() = default;
  std::string error;
};

class TDpDraftPool {
 public:
  using Routine = std::function<void(TDpDraft&)>;

  // Starts `threads` workers (at least 1).
  TDpDraftPool(int threads, Routine routine);
  ~TDpDraftPool();
  TDpDraftPool(const TDpDraftPool&) = delete;
  TDpDraftPool& operator=(const TDpDraftPool&) = delete;

  void AddDraft(std::unique_ptr<TDpDraft> draft);
  // Waits until every draft added is processed and returns them in the order added.
  std::vector<std::unique_ptr<TDpDraft>> Wait();

  int ThreadsCount() const { return static_cast<int>(threads_.size()); }

 private:
  void Work();

  Routine routine_;
  std::mutex mutex_;
  std::condition_variable work_ready_;  // a draft is queued, or the pool stops
  std::condition_variable work_done_;   // a draft finished
  std::deque<TDpDraft*> queue_;         // guarded by mutex_
  std::vector<std::unique_ptr<TDpDraft>> drafts_;  // every draft, in order; guarded by mutex_
  size_t finished_ = 0;                 // guarded by mutex_
  bool stopping_ = false;               // guarded by mutex_
  std::vector<std::thread> threads_;
};

}  // namespace rs::xls
