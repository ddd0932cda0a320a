/*
 * Checks the worker pool handed jobs through Run: an idle thread takes the next job, and a job
 * that throws leaves its thread alive for later jobs. Busy threads run side by side, idle threads
 * end after their configured wait, and Shutdown leaves none idle.
 */
#include "server/core/worker_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

namespace rs {
namespace {

// Waits (bounded) until the predicate holds; work happens on other threads.
template <typename Predicate>
bool Eventually(Predicate p) {
  for (int i = 0; i < 6000 && !p(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return p();
}

TEST(WorkerThreads, IdleThreadTakesTheNextJobAndSurvivesThrowingJobs) {
  auto threads = TfrxWorkerThreads::Create(256 * 1024, 4, std::chrono::seconds(30));
  std::mutex lock;
  std::set<std::thread::id> ids;
  std::atomic<int> done{0};
  auto job = [&] {
    std::lock_guard<std::mutex> guard(lock);
    ids.insert(std::this_thread::get_id());
    ++done;
  };
  threads->Run(job);
  ASSERT_TRUE(Eventually([&] { return threads->IdleCount() == 1; }));
  threads->Run([] { throw std::runtime_error("job failure"); });
  ASSERT_TRUE(Eventually([&] { return threads->IdleCount() == 1; }));
  threads->Run(job);
  ASSERT_TRUE(Eventually([&] { return done == 2 && threads->IdleCount() == 1; }));
  EXPECT_EQ(ids.size(), 1u);  // the same thread served all three
  threads->Shutdown();
  EXPECT_EQ(threads->IdleCount(), 0u);
}

TEST(WorkerThreads, IdleThreadsEndAfterTheirWaitAndBusyOnesRunInParallel) {
  auto threads = TfrxWorkerThreads::Create(256 * 1024, 8, std::chrono::milliseconds(50));
  std::atomic<int> running{0}, peak{0};
  std::atomic<bool> release{false};
  for (int i = 0; i < 4; ++i)
    threads->Run([&] {
      int now = ++running;
      // Raises peak to the highest running count seen; on failure compare_exchange_weak reloads
      // seen, so the loop stops once peak is at least now.
      for (int seen = peak; seen < now && !peak.compare_exchange_weak(seen, now);) {
      }
      while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      --running;
    });
  // All four jobs block until release, so a peak of 4 proves they ran at once.
  ASSERT_TRUE(Eventually([&] { return peak == 4; }));
  release = true;
  ASSERT_TRUE(Eventually([&] { return running == 0; }));
  EXPECT_TRUE(Eventually([&] { return threads->IdleCount() == 0; }));  // each waited 50 ms, then ended
}

}  // namespace
}  // namespace rs
