#include "server/reports/report_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace rs {
namespace {

using std::chrono::hours;
using std::chrono::milliseconds;

// A bound on how long a test waits for something that must happen, so a fault shows as a
// failure rather than a hung test; never an expectation about speed.
constexpr auto kPatience = std::chrono::seconds(30);

void WaitUntilWaiting(const TfrxReportQueue& queue, size_t n) {
  const auto until = std::chrono::steady_clock::now() + kPatience;
  while (queue.Waiting() != n && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(milliseconds(1));
  ASSERT_EQ(queue.Waiting(), n);
}

TEST(ReportQueue, AdmitsAtOnceWhileSlotsAreFreeAndCountsThem) {
  TfrxReportQueue queue;
  TfrxQueueAdmission a = queue.Enter(2, milliseconds(0));
  TfrxQueueAdmission b = queue.Enter(2, milliseconds(0));
  EXPECT_EQ(a.outcome, QueueOutcome::kAdmitted);
  EXPECT_EQ(b.outcome, QueueOutcome::kAdmitted);
  EXPECT_FALSE(a.waited || b.waited);
  EXPECT_TRUE(a.slot.Held() && b.slot.Held());
  EXPECT_EQ(queue.Held(), 2);
  // The limit is reached: with no budget the third is turned away at once.
  TfrxQueueAdmission c = queue.Enter(2, milliseconds(0));
  EXPECT_EQ(c.outcome, QueueOutcome::kTimedOut);
  EXPECT_TRUE(c.waited);
  EXPECT_FALSE(c.slot.Held());
  EXPECT_EQ(queue.Held(), 2);
  EXPECT_EQ(queue.Waiting(), 0u);

  // Released, moved or destroyed: each slot is given back exactly once.
  a.slot.Release();
  a.slot.Release();
  EXPECT_EQ(queue.Held(), 1);
  {
    TfrxQueueSlot moved = std::move(b.slot);
    EXPECT_FALSE(b.slot.Held());
    EXPECT_EQ(queue.Held(), 1);
  }
  EXPECT_EQ(queue.Held(), 0);
}

TEST(ReportQueue, NoLimitNeverWaitsButStillCounts) {
  TfrxReportQueue queue;
  std::vector<TfrxQueueAdmission> all;
  for (int64_t limit : {0, -1, 0})
    all.push_back(queue.Enter(limit, milliseconds(0)));
  for (const TfrxQueueAdmission& a : all) EXPECT_EQ(a.outcome, QueueOutcome::kAdmitted);
  EXPECT_EQ(queue.Held(), 3);
}

TEST(ReportQueue, BudgetEndsTheWaitAndLeavesTheLine) {
  TfrxReportQueue queue;
  TfrxQueueAdmission holder = queue.Enter(1, milliseconds(0));
  const TfrxQueueAdmission late = queue.Enter(1, milliseconds(50));
  EXPECT_EQ(late.outcome, QueueOutcome::kTimedOut);
  EXPECT_TRUE(late.waited);
  EXPECT_GE(late.wait, milliseconds(50));  // it waited its budget, not less
  EXPECT_EQ(queue.Waiting(), 0u);
  EXPECT_EQ(queue.Held(), 1);
}

TEST(ReportQueue, ReleaseWakesTheWaiter) {
  TfrxReportQueue queue;
  TfrxQueueAdmission holder = queue.Enter(1, milliseconds(0));
  // An hour's budget: only the release can end this wait within the test's patience.
  auto waiter = std::async(std::launch::async, [&] { return queue.Enter(1, hours(1)); });
  WaitUntilWaiting(queue, 1);
  holder.slot.Release();
  ASSERT_EQ(waiter.wait_for(kPatience), std::future_status::ready);
  TfrxQueueAdmission admitted = waiter.get();
  EXPECT_EQ(admitted.outcome, QueueOutcome::kAdmitted);
  EXPECT_TRUE(admitted.waited && admitted.slot.Held());
  EXPECT_EQ(queue.Held(), 1);
}

TEST(ReportQueue, WaitersAreAdmittedInArrivalOrder) {
  TfrxReportQueue queue;
  TfrxQueueAdmission holder = queue.Enter(1, milliseconds(0));
  std::mutex order_mutex;
  std::vector<int> order;
  std::vector<std::thread> waiters;
  for (int i = 0; i < 4; ++i) {
    waiters.emplace_back([&, i] {
      TfrxQueueAdmission a = queue.Enter(1, hours(1));
      ASSERT_EQ(a.outcome, QueueOutcome::kAdmitted);
      std::lock_guard guard(order_mutex);
      order.push_back(i);
      // The slot is given back as this scope ends: the next in line goes on.
    });
    WaitUntilWaiting(queue, static_cast<size_t>(i + 1));  // i arrived before i + 1
  }
  holder.slot.Release();
  for (std::thread& t : waiters) t.join();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(queue.Held(), 0);
}

TEST(ReportQueue, NewcomerQueuesBehindWaitersEvenWithRoomOfItsOwn) {
  TfrxReportQueue queue;
  TfrxQueueAdmission holder = queue.Enter(1, milliseconds(0));
  auto waiter = std::async(std::launch::async, [&] { return queue.Enter(1, hours(1)); });
  WaitUntilWaiting(queue, 1);
  // Under its own limit of 5 a slot would be free, but somebody waits ahead of it.
  EXPECT_EQ(queue.Enter(5, milliseconds(0)).outcome, QueueOutcome::kTimedOut);
  holder.slot.Release();
  ASSERT_EQ(waiter.wait_for(kPatience), std::future_status::ready);
  EXPECT_EQ(waiter.get().outcome, QueueOutcome::kAdmitted);
}

TEST(ReportQueue, RequesterGoneLeavesTheLineAndTheNextMovesUp) {
  TfrxReportQueue queue;
  TfrxQueueAdmission holder = queue.Enter(1, milliseconds(0));
  std::atomic<bool> left{false};
  auto leaving = std::async(std::launch::async, [&] { return queue.Enter(1, hours(1), [&] { return left.load(); }); });
  WaitUntilWaiting(queue, 1);
  auto next = std::async(std::launch::async, [&] { return queue.Enter(1, hours(1)); });
  WaitUntilWaiting(queue, 2);
  left = true;
  ASSERT_EQ(leaving.wait_for(kPatience), std::future_status::ready);
  const TfrxQueueAdmission gone = leaving.get();
  EXPECT_EQ(gone.outcome, QueueOutcome::kRequesterGone);
  EXPECT_FALSE(gone.slot.Held());
  WaitUntilWaiting(queue, 1);
  holder.slot.Release();
  ASSERT_EQ(next.wait_for(kPatience), std::future_status::ready);
  EXPECT_EQ(next.get().outcome, QueueOutcome::kAdmitted);
}

// Many requesters at once against a small limit: never more slots held than the limit, and
// every one of them gets through (ThreadSanitizer runs this one).
TEST(ReportQueue, ConcurrentRequestersNeverExceedTheLimit) {
  TfrxReportQueue queue;
  constexpr int64_t kLimit = 2;
  std::atomic<int64_t> inside{0}, most{0}, admitted{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 50; ++i) {
        TfrxQueueAdmission a = queue.Enter(kLimit, hours(1));
        ASSERT_EQ(a.outcome, QueueOutcome::kAdmitted);
        const int64_t now = ++inside;
        int64_t seen = most.load();
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        std::this_thread::yield();
        --inside;
        ++admitted;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_LE(most.load(), kLimit);
  EXPECT_EQ(admitted.load(), 400);
  EXPECT_EQ(queue.Held(), 0);
  EXPECT_EQ(queue.Waiting(), 0u);
}

}  // namespace
}  // namespace rs
