#include "server/security/negotiate_conversations.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "server/security/connection_logon_key.h"

namespace rs {
namespace {

using State = SecurityStep::State;
using std::chrono::seconds;

// A package that wants tokens "more" until "done" (complete) or anything else (failure), and
// tells in its answers how many tokens the conversation has had: the store's bookkeeping is
// what is under test here. Counts live conversations so releases show.
std::atomic<int> live{0};

class ScriptedContext final : public SecurityContext {
 public:
  explicit ScriptedContext(std::string scheme) : scheme_(std::move(scheme)) { ++live; }
  ~ScriptedContext() override { --live; }
  SecurityStep Accept(std::string_view token) override {
    SecurityStep step;
    const std::string legs = std::to_string(++legs_);
    step.response = scheme_ + "#" + legs;
    if (token == "more") step.state = State::kContinue;
    if (token == "done") {
      step.state = State::kComplete;
      step.account = "user@REALM after " + legs;
    }
    return step;
  }

 private:
  std::string scheme_;
  int legs_ = 0;
};

std::unique_ptr<SecurityContext> Scripted(std::string_view scheme, const std::string&) {
  if (scheme == "Unknown") return nullptr;
  return std::make_unique<ScriptedContext>(std::string(scheme));
}

class NegotiateConversationsTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(live, 0); }
  SecurityStep Step(NegotiateConversations& store, uint64_t id, std::string_view scheme, std::string_view token,
                    int at_second = 0) {
    return store.Step(id, scheme, token, "", seconds(30), t0 + seconds(at_second));
  }
  const NegotiateConversations::Clock::time_point t0 = NegotiateConversations::Clock::now();
};

TEST_F(NegotiateConversationsTest, ALegThatNeedsMoreIsKeptForTheSameConnection) {
  NegotiateConversations store(&Scripted);
  EXPECT_EQ(Step(store, 1, "NTLM", "more").state, State::kContinue);
  EXPECT_EQ(Step(store, 2, "NTLM", "more").response, "NTLM#1");  // another connection, its own
  EXPECT_EQ(store.Waiting(), 2u);
  SecurityStep done = Step(store, 1, "NTLM", "done", 5);
  EXPECT_EQ(done.state, State::kComplete);
  EXPECT_EQ(done.account, "user@REALM after 2");
  EXPECT_EQ(store.Waiting(), 1u);  // released once complete
  EXPECT_EQ(Step(store, 2, "ntlm", "bad").state, State::kFailed);  // scheme word in any case
  EXPECT_EQ(store.Waiting(), 0u);
  EXPECT_EQ(live, 0);
}

TEST_F(NegotiateConversationsTest, ANewConversationStartsWhenTheOldOneCannotGoOn) {
  struct Case {
    const char* name;
    const char* second_scheme;
    int second_at;
  } cases[] = {
      {"same scheme in time", "Negotiate", 30},
      {"another scheme", "NTLM", 1},
      {"waited too long", "Negotiate", 31},
  };
  for (const Case& c : cases) {
    NegotiateConversations store(&Scripted);
    Step(store, 7, "Negotiate", "more");
    const std::string expected = std::string(c.second_scheme) + (c.second_at == 30 ? "#2" : "#1");
    EXPECT_EQ(Step(store, 7, c.second_scheme, "more", c.second_at).response, expected) << c.name;
    EXPECT_EQ(live, 1) << c.name;  // the one left behind was released
  }
}

TEST_F(NegotiateConversationsTest, HalfOpenConversationsAreBoundedAndTimedOut) {
  NegotiateConversations store(&Scripted, 3);
  for (uint64_t id = 1; id <= 4; ++id) Step(store, id, "Kerberos", "more", static_cast<int>(id));
  EXPECT_EQ(store.Waiting(), 3u);
  EXPECT_EQ(live, 3);
  EXPECT_EQ(Step(store, 1, "Kerberos", "more", 5).response, "Kerberos#1");  // pushed out: starts anew
  EXPECT_EQ(Step(store, 4, "Kerberos", "more", 6).response, "Kerberos#2");
  // Keeping a step sweeps the ones that waited longer than the timeout.
  Step(store, 9, "Kerberos", "more", 36);
  EXPECT_EQ(store.Waiting(), 2u);  // 4 (kept at 6) and 9; 3 (kept at 3) and 1 (at 5) are gone
  EXPECT_EQ(live, 2);
}

TEST_F(NegotiateConversationsTest, EndReleasesAndUnknownSchemesFail) {
  NegotiateConversations store(&Scripted);
  Step(store, 1, "Negotiate", "more");
  store.End(1);
  store.End(1);  // twice is harmless
  EXPECT_EQ(live, 0);
  EXPECT_EQ(store.Waiting(), 0u);
  SecurityStep unknown = Step(store, 1, "Unknown", "more");
  EXPECT_EQ(unknown.state, State::kFailed);
  EXPECT_FALSE(unknown.error.empty());
}

// Connections step, finish and end on whatever thread reads them; a connection's next step may
// come from another thread than its last one.
TEST_F(NegotiateConversationsTest, ConcurrentConnectionsKeepTheirOwnConversations) {
  NegotiateConversations store(&Scripted, 16);
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 200; ++round) {
        // Thread t continues the conversations thread t-1 started in the round before.
        const uint64_t id = 1 + static_cast<uint64_t>((t + round) % 4) * 1000 + static_cast<uint64_t>(round % 8);
        SecurityStep step = store.Step(id, "NTLM", round % 3 == 2 ? "done" : "more", "", seconds(30), t0);
        if (step.state == State::kFailed) ++wrong;
        if (round % 5 == 4) store.End(id);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, 0);
  EXPECT_LE(store.Waiting(), 16u);
  EXPECT_EQ(live, static_cast<int>(store.Waiting()));
}

TEST(ConnectionLogonKey, EveryConnectionHasItsOwnId) {
  ConnectionLogonKey a, b;
  EXPECT_NE(a.id(), b.id());
  EXPECT_NE(a.id(), 0u);  // 0 stands for no connection
}

}  // namespace
}  // namespace rs
