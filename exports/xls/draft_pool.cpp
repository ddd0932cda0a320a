/*
 * Runs a fixed set of workers that take drafts from a FIFO queue guarded by one mutex. AddDraft
 * blocks on work_done_ until the queue is shorter than twice the worker count. Workers signal
 * work_done_ both when they free room in the queue and when a draft finishes. Wait watches the
 * finished count to know when every draft of the batch is done.
 */
#include "exports/xls/draft_pool.h"

#include <exception>

namespace rs::xls {

TDpDraftPool::TDpDraftPool(int threads, Routine routine) : routine_(std::move(routine)) {
  // A zero or negative count still starts one worker, so AddDraft's limit is at least 2.
  const int count = threads < 1 ? 1 : threads;
  threads_.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) threads_.emplace_back([this] { Work(); });
}

TDpDraftPool::~TDpDraftPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_ready_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void TDpDraftPool::AddDraft(std::unique_ptr<TDpDraft> draft) {
  std::unique_lock lock(mutex_);
  const size_t limit = threads_.size() * 2;
  // With 4 workers the export thread waits while 8 drafts are queued; drafts already being
  // converted no longer count.
  work_done_.wait(lock, [&] { return queue_.size() < limit; });
  queue_.push_back(draft.get());
  drafts_.push_back(std::move(draft));
  lock.unlock();
  work_ready_.notify_one();
}

std::vector<std::unique_ptr<TDpDraft>> TDpDraftPool::Wait() {
  std::unique_lock lock(mutex_);
  work_done_.wait(lock, [&] { return finished_ == drafts_.size(); });
  std::vector<std::unique_ptr<TDpDraft>> out = std::move(drafts_);
  drafts_.clear();
  // Resetting the count lets the same pool take a new batch after Wait.
  finished_ = 0;
  return out;
}

void TDpDraftPool::Work() {
  for (;;) {
    TDpDraft* draft = nullptr;
    {
      std::unique_lock lock(mutex_);
      work_ready_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      // A worker returns only once the queue is empty, so drafts queued before destruction are
      // still converted before the join.
      if (queue_.empty()) return;  // stopping, nothing left
      draft = queue_.front();
      queue_.pop_front();
    }
    work_done_.notify_all();  // room in the queue for the export thread
    try {
      routine_(*draft);
    } catch (const std::exception& e) {
      // An exception with an empty message still leaves a non-empty error, so the draft reads as
      // failed.
      draft->error = e.what()[0] ? e.what() : "page conversion failed";
    } catch (...) {
      draft->error = "page conversion failed";
    }
    {
      std::lock_guard lock(mutex_);
      ++finished_;
    }
    work_done_.notify_all();
  }
}

}  // namespace rs::xls
