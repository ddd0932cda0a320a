// The line report runs wait in while server.reports.maxreports runs hold a slot. First come,
// first served: a request that arrives while others wait queues behind them even when a slot has
// just come free, so a steady stream of newcomers cannot starve the oldest waiter. Each waiter
// has a time budget; a waiter sleeps on a condition variable and is woken when a slot is given
// back, when the waiter ahead of it leaves the line, when its budget ends, or (only when its
// requester may leave) at a coarse interval to ask whether the requester is still there.
//
// A slot is taken at admission and held by the run until it ends, so the limit counts runs that
// have been let in, not runs that happen to have started: two requests can never both see the
// last free slot.
//
// Thread safety: every member may be called from any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

namespace rs {

class TfrxReportQueue;

// A slot held by one run; given back when released or destroyed. Move-only.
class TfrxQueueSlot {
 public:
  TfrxQueueSlot() = default;
  TfrxQueueSlot(TfrxQueueSlot&& other) noexcept;
  TfrxQueueSlot& operator=(TfrxQueueSlot&& other) noexcept;
  TfrxQueueSlot(const TfrxQueueSlot&) = delete;
  TfrxQueueSlot& operator=(const TfrxQueueSlot&) = delete;
  ~TfrxQueueSlot() { Release(); }

  void Release();
  bool Held() const { return queue_ != nullptr; }

 private:
  friend class TfrxReportQueue;
  explicit TfrxQueueSlot(TfrxReportQueue* queue) : queue_(queue) {}
  TfrxReportQueue* queue_ = nullptr;
};

enum class QueueOutcome { kAdmitted, kTimedOut, kRequesterGone };

struct TfrxQueueAdmission {
  QueueOutcome outcome = QueueOutcome::kAdmitted;
  TfrxQueueSlot slot;   // held when admitted
  bool waited = false;  // no slot was free at arrival: the request stood in line
  std::chrono::steady_clock::duration wait{};  // from arrival to leaving the line
};

class TfrxReportQueue {
 public:
  // How often a waiter whose requester may leave asks gone().
  static constexpr std::chrono::milliseconds kGonePoll{100};

  TfrxReportQueue() = default;
  TfrxReportQueue(const TfrxReportQueue&) = delete;
  TfrxReportQueue& operator=(const TfrxReportQueue&) = delete;

  // Takes a slot at once when fewer than `limit` are held and nobody waits; otherwise waits in
  // line until it is first and a slot is free, at most `budget`, or until gone() says the
  // requester has left. limit <= 0: no limit (the slot is still counted). A budget of zero or
  // less: no waiting at all.
  TfrxQueueAdmission Enter(int64_t limit, std::chrono::steady_clock::duration budget,
                           const std::function<bool()>& gone = {});

  size_t Waiting() const;  // requests in line now
  int64_t Held() const;    // slots held now

 private:
  friend class TfrxQueueSlot;
  void GiveBack();

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<uint64_t> line_;  // the waiters' tickets, in arrival order
  uint64_t next_ticket_ = 0;
  int64_t held_ = 0;
};

// The server's line for report runs (one per process).
TfrxReportQueue& GlobalReportQueue();

}  // namespace rs
