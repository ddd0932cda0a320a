/*
 * Implements the first-come slot line. Enter either admits at once or queues a ticket and loops on
 * the condition variable until the ticket is first with a slot free, the deadline passes, or
 * gone() reports the requester has left. An admitted caller gets a TfrxQueueSlot, and releasing it
 * calls GiveBack, which lowers held_ and wakes the waiters.
 */
#include "server/reports/report_queue.h"

#include <algorithm>
#include <utility>

namespace rs {

// The moved-from slot is left null, so only the new owner gives the slot back.
TfrxQueueSlot::TfrxQueueSlot(TfrxQueueSlot&& other) noexcept : queue_(std::exchange(other.queue_, nullptr)) {}

TfrxQueueSlot& TfrxQueueSlot::operator=(TfrxQueueSlot&& other) noexcept {
  if (this != &other) {
    // Gives back any slot this one already held before taking over the other's.
    Release();
    queue_ = std::exchange(other.queue_, nullptr);
  }
  return *this;
}

void TfrxQueueSlot::Release() {
  if (TfrxReportQueue* queue = std::exchange(queue_, nullptr)) queue->GiveBack();
}

TfrxQueueAdmission TfrxReportQueue::Enter(int64_t limit, std::chrono::steady_clock::duration budget,
                                          const std::function<bool()>& gone) {
  using Clock = std::chrono::steady_clock;
  TfrxQueueAdmission admission;
  const Clock::time_point arrived = Clock::now();
  std::unique_lock lock(mutex_);
  const auto slot_free = [&] { return limit <= 0 || held_ < limit; };
  // The fast path needs an empty line as well as a free slot, so a newcomer never overtakes a
  // waiter.
  if (line_.empty() && slot_free()) {
    ++held_;
    admission.slot = TfrxQueueSlot(this);
    return admission;
  }
  admission.waited = true;
  const uint64_t ticket = next_ticket_++;
  line_.push_back(ticket);
  // A negative budget counts as zero: the deadline equals arrival, and the first pass times out
  // unless this ticket is first with a slot free.
  const Clock::time_point deadline = arrived + std::max(budget, Clock::duration::zero());
  for (;;) {
    // This is checked before the deadline, so a slot that is free at the deadline still admits the
    // waiter.
    if (line_.front() == ticket && slot_free()) {
      admission.outcome = QueueOutcome::kAdmitted;
      break;
    }
    const Clock::time_point now = Clock::now();
    if (now >= deadline) {
      admission.outcome = QueueOutcome::kTimedOut;
      break;
    }
    if (gone) {
      // gone() may look at the connection: it is asked without the lock.
      lock.unlock();
      const bool left = gone();
      lock.lock();
      if (left) {
        admission.outcome = QueueOutcome::kRequesterGone;
        break;
      }
    }
    // Without gone, the waiter sleeps until the deadline or a notify; with gone, it wakes at least
    // every kGonePoll (100 ms) to ask again.
    changed_.wait_until(lock, gone ? std::min(deadline, now + kGonePoll) : deadline);
  }
  // The ticket is removed on every outcome, so a waiter that timed out or left does not hold up
  // the line.
  line_.erase(std::find(line_.begin(), line_.end(), ticket));
  if (admission.outcome == QueueOutcome::kAdmitted) {
    ++held_;
    admission.slot = TfrxQueueSlot(this);
  }
  admission.wait = Clock::now() - arrived;
  lock.unlock();
  // The waiter behind this one is first now: it may take a free slot or keep watching.
  changed_.notify_all();
  return admission;
}

void TfrxReportQueue::GiveBack() {
  {
    std::lock_guard guard(mutex_);
    // held_ is counted even with no limit, so Held reports every admitted run.
    --held_;
  }
  changed_.notify_all();
}

size_t TfrxReportQueue::Waiting() const {
  std::lock_guard guard(mutex_);
  return line_.size();
}

int64_t TfrxReportQueue::Held() const {
  std::lock_guard guard(mutex_);
  return held_;
}

TfrxReportQueue& GlobalReportQueue() {
  static TfrxReportQueue queue;
  return queue;
}

}  // namespace rs
