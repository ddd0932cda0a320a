/*
 * Tests TDpDraftPool, which is built with a thread count and a work function, runs that function
 * on each draft passed to AddDraft, and returns the drafts from Wait. The tests check three
 * things. Wait returns every draft in the order AddDraft received it, and no more drafts run at
 * once than the thread count allows. An exception from the work function lands in that draft's
 * error without stopping the others. Waiting or destroying the pool also ends when it holds no
 * drafts, fewer drafts than threads, or was never waited on.
 */
#include "exports/xls/draft_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace rs::xls {
namespace {

// Test draft: number is the input and result is whatever the work function writes, so result stays
// 0 unless the function gets that far.
struct NumberDraft : TDpDraft {
  explicit NumberDraft(int n) : number(n) {}
  int number;
  int result = 0;
};

TEST(DraftPool, HandsBackEveryDraftInTheOrderAdded) {
  for (int threads : {1, 2, 5}) {
    std::atomic<int> running{0}, most{0};
    TDpDraftPool pool(threads, [&](TDpDraft& d) {
      const int now = ++running;
      // running counts calls in progress, and this loop raises most to the highest count seen. It
      // retries when another thread changed most in between and stops once most is already at
      // least now.
      for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
      }
      auto& draft = static_cast<NumberDraft&>(d);
      // Uneven work, so that drafts finish out of order.
      std::this_thread::sleep_for(std::chrono::microseconds((draft.number * 37) % 300));
      draft.result = draft.number * draft.number;
      --running;
    });
    for (int i = 0; i < 40; ++i) pool.AddDraft(std::make_unique<NumberDraft>(i));
    const auto drafts = pool.Wait();
    ASSERT_EQ(drafts.size(), 40u);
    for (int i = 0; i < 40; ++i) {
      const auto& d = static_cast<const NumberDraft&>(*drafts[static_cast<size_t>(i)]);
      EXPECT_EQ(d.number, i);
      EXPECT_EQ(d.result, i * i);
      EXPECT_TRUE(d.error.empty());
    }
    // The concurrency cap: with threads = 1 the peak may only be 1.
    EXPECT_LE(most.load(), threads);
  }
}

TEST(DraftPool, AFailingDraftIsMarkedAndTheOthersGoOn) {
  TDpDraftPool pool(2, [](TDpDraft& d) {
    auto& draft = static_cast<NumberDraft&>(d);
    // Only draft 3 throws, before writing result, so it keeps result 0 and carries the message.
    if (draft.number == 3) throw std::runtime_error("page 3 is broken");
    draft.result = 1;
  });
  for (int i = 0; i < 8; ++i) pool.AddDraft(std::make_unique<NumberDraft>(i));
  const auto drafts = pool.Wait();
  ASSERT_EQ(drafts.size(), 8u);
  for (const auto& d : drafts) {
    const auto& draft = static_cast<const NumberDraft&>(*d);
    EXPECT_EQ(draft.error, draft.number == 3 ? "page 3 is broken" : "");
    EXPECT_EQ(draft.result, draft.number == 3 ? 0 : 1);
  }
}

// Fewer drafts than threads, none at all, and a pool dropped before waiting: nothing hangs.
TEST(DraftPool, WaitsOnlyForTheDraftsItWasGiven) {
  {
    TDpDraftPool pool(4, [](TDpDraft&) {});
    EXPECT_TRUE(pool.Wait().empty());
  }
  {
    TDpDraftPool pool(4, [](TDpDraft&) {});
    pool.AddDraft(std::make_unique<NumberDraft>(1));
    EXPECT_EQ(pool.Wait().size(), 1u);
    // Wait hands the drafts over, so a second Wait on the same pool has none to return.
    EXPECT_TRUE(pool.Wait().empty()) << "a second wait has nothing left";
  }
  std::atomic<int> done{0};
  {
    TDpDraftPool pool(2, [&](TDpDraft&) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ++done;
    });
    // The pool leaves scope with ten drafts queued and no Wait, so done reaching 10 shows the
    // destructor runs all of them before returning.
    for (int i = 0; i < 10; ++i) pool.AddDraft(std::make_unique<NumberDraft>(i));
  }
  EXPECT_EQ(done.load(), 10) << "destroying the pool finishes what was queued";
}

}  // namespace
}  // namespace rs::xls
