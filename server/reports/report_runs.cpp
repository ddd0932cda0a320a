#include "server/reports/report_runs.h"

#include <atomic>
#include <vector>

namespace rs {
namespace {
std::atomic<TfrxReportRuns*> g_runs{nullptr};
}  // namespace

TfrxReportRuns* GlobalReportRuns() { return g_runs.load(); }
void SetGlobalReportRuns(TfrxReportRuns* runs) { g_runs.store(runs); }

TfrxReportRuns::~TfrxReportRuns() { StopAll(); }

bool TfrxReportRuns::Start(std::weak_ptr<TfrxStoppable> run, std::function<void()> body) {
  std::lock_guard guard(mutex_);
  if (stopping_) return false;
  JoinFinished();
  entries_.emplace_back();
  auto entry = std::prev(entries_.end());
  entry->run = std::move(run);
  entry->thread = std::thread([this, entry, body = std::move(body)]() mutable {
    body();
    body = nullptr;  // drops what the body held (the run itself) before the thread is reaped
    std::lock_guard done_guard(mutex_);
    entry->done = true;
  });
  return true;
}

void TfrxReportRuns::JoinFinished() {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (!it->done) {
      ++it;
      continue;
    }
    it->thread.join();  // done: the thread has nothing left but to return
    it = entries_.erase(it);
  }
}

void TfrxReportRuns::StopAll() {
  std::list<Entry> all;
  {
    std::lock_guard guard(mutex_);
    stopping_ = true;
    for (Entry& e : entries_)
      if (auto run = e.run.lock()) run->Terminate();
  }
  // Threads take the mutex to mark themselves done, so they are joined without it.
  for (;;) {
    std::thread thread;
    {
      std::lock_guard guard(mutex_);
      if (entries_.empty()) return;
      thread = std::move(entries_.front().thread);
      all.splice(all.end(), entries_, entries_.begin());
    }
    if (thread.joinable()) thread.join();
  }
}

size_t TfrxReportRuns::Running() const {
  std::lock_guard guard(mutex_);
  size_t n = 0;
  for (const Entry& e : entries_) n += e.done ? 0 : 1;
  return n;
}

}  // namespace rs
