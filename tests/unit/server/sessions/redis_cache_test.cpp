// The report cache on a shared Redis: a private redis-server per test suite (free loopback port,
// no persistence), emptied before each test.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "server/core/config.h"
#include "server/sessions/redis_cache_store.h"
#include "server/sessions/redis_connection_pool.h"
#include "server/sessions/server_cache.h"

namespace rs {
namespace {

namespace fs = std::filesystem;

// Binding to port 0 on loopback lets the kernel choose an unused port, which getsockname reads
// back before the socket is closed; the redis-server child then binds that number.
int FreePort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t size = sizeof addr;
  getsockname(s, reinterpret_cast<sockaddr*>(&addr), &size);
  close(s);
  return ntohs(addr.sin_port);
}

// A redis-server child process on a loopback port.
class RedisProcess {
 public:
  // Each server gets its own working folder named after its port, so suites with different ports
  // do not share files.
  RedisProcess() : port_(FreePort()), dir_(::testing::TempDir() + "/redis_" + std::to_string(port_)) {
    fs::create_directories(dir_);
  }
  ~RedisProcess() { Stop(); }

  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }

  // Forks a child that runs redis-server without snapshots or an append-only file, so a restarted
  // server on the same port starts empty. The parent then sends PING every 50 ms, up to 200 times,
  // which is the ten seconds.
  void Start() {
    const std::string port = std::to_string(port_);
    pid_ = fork();
    if (pid_ == 0) {
      const int null = open("/dev/null", O_WRONLY);  // its start-up notes are not the test's output
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
      execlp("redis-server", "redis-server", "--port", port.c_str(), "--bind", "127.0.0.1", "--save", "",
             "--appendonly", "no", "--dir", dir_.c_str(), "--loglevel", "warning", static_cast<char*>(nullptr));
      // Reached only if exec failed; _exit keeps the child from running the parent's exit handlers
      // or flushing its copied stdio buffers.
      _exit(127);
    }
    ASSERT_GT(pid_, 0);
    // Answers PING within ten seconds, or the suite cannot run.
    RedisConnectionPool probe(Address());
    for (int i = 0; i < 200; ++i) {
      if (auto reply = probe.Command({"PING"}); reply && reply->text == "PONG") return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    FAIL() << "redis-server did not answer on " << Address();
  }

  // SIGTERM followed by waitpid releases the port and reaps the child. Setting pid_ to -1 makes a
  // second Stop, such as the one in the destructor, a no-op, and lets Start run again on the same
  // port.
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  int port_;
  std::string dir_;
  pid_t pid_ = -1;
};

class RedisCacheTest : public ::testing::Test {
 protected:
  // One server serves every test in the suite; SetUp empties it with FLUSHALL so tests do not see
  // each other's keys.
  static void SetUpTestSuite() {
    redis_ = new RedisProcess();
    redis_->Start();
  }
  static void TearDownTestSuite() {
    delete redis_;
    redis_ = nullptr;
  }
  void SetUp() override {
    dir = ::testing::TempDir() + "/redis_cache_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
    fs::remove_all(dir);
    fs::create_directories(dir);
    settings.path = dir;
    settings.redis = redis_->Address();
    // A separate pool talks to Redis directly, so tests can inspect and overwrite keys without
    // going through the cache.
    client = std::make_unique<RedisConnectionPool>(redis_->Address());
    ASSERT_TRUE(client->Command({"FLUSHALL"}));
  }
  // One server process's cache; several made by one test share the Redis as servers would.
  std::unique_ptr<TfrxServerCache> Make() {
    // The latency is read through an atomic because the callback may run on request threads, as in
    // ConcurrentStoresAndLookUps. never.fr3 gets latency 0, which means its results are not
    // cached.
    return std::make_unique<TfrxServerCache>(settings, [this](const std::string& name) {
      return name == "never.fr3" ? 0 : latency.load();
    }, false);
  }
  static TfrxServerCache::Loader Into(std::string& out) {
    return [&out](std::string_view bytes) { out.assign(bytes); };
  }
  std::vector<std::string> Keys(const std::string& pattern) {
    std::vector<std::string> keys;
    if (auto reply = client->Command({"KEYS", pattern}))
      for (const RedisReply& e : reply->elements) keys.push_back(e.text);
    return keys;
  }
  // -3 marks a failed command, apart from the TTL replies -1 (key without expiry) and -2 (no such
  // key).
  int64_t Ttl(const std::string& key) {
    auto reply = client->Command({"TTL", key});
    return reply ? reply->integer : -3;
  }

  static RedisProcess* redis_;
  std::string dir;
  TfrxServerCache::Settings settings;
  std::atomic<int64_t> latency{300};
  std::unique_ptr<RedisConnectionPool> client;
};

RedisProcess* RedisCacheTest::redis_ = nullptr;

TEST_F(RedisCacheTest, FindsByNameAndExactVariablesOnly) {
  auto cache = Make();
  // Setting settings.redis makes the cache store its items in Redis instead of in memory or in
  // files.
  ASSERT_TRUE(cache->Shared());
  CacheVariables vars{{"Year", "'2020'"}, {"AUTHLOGIN", "'ann'"}};
  cache->AddReport("pages-2020", "sales.fr3", &vars, "", "sid_fA");
  std::string got;
  CacheVariables same_other_order{{"AUTHLOGIN", "'ann'"}, {"year", "'2020'"}};
  EXPECT_TRUE(cache->GetCachedStream(Into(got), "SALES.fr3", &same_other_order, ""));
  EXPECT_EQ(got, "pages-2020");
  struct Miss {
    const char* name;
    CacheVariables vars;
  } misses[] = {
      {"sales.fr3", {{"Year", "'2021'"}, {"AUTHLOGIN", "'ann'"}}},
      {"sales.fr3", {{"Year", "'2020'"}, {"AUTHLOGIN", "'bob'"}}},
      {"sales.fr3", {{"Year", "'2020'"}}},
      {"sales.fr3", {{"Year", "'2020'"}, {"AUTHLOGIN", "'ann'"}, {"x", ""}}},
      {"sales.fr3", {{"Year", "'2020'"}, {"AUTHLOGIN", "'ANN'"}}},  // values keep their case
      {"other.fr3", {{"Year", "'2020'"}, {"AUTHLOGIN", "'ann'"}}},
  };
  for (const Miss& m : misses) EXPECT_FALSE(cache->GetCachedStream(Into(got), m.name, &m.vars, "")) << m.name;
  EXPECT_FALSE(cache->GetCachedStream(Into(got), "sales.fr3", nullptr, ""));
  // A run without variables is an item of its own.
  cache->AddReport("no-variables", "sales.fr3", nullptr, "", "sid_fB");
  EXPECT_TRUE(cache->GetCachedStream(Into(got), "sales.fr3", nullptr, ""));
  EXPECT_EQ(got, "no-variables");
  EXPECT_EQ(cache->Count(), 2);
}

// The slot digest cannot tell the caller's variables apart from what the item holds: an item
// whose stored variables differ from its slot (as a colliding digest would give) is not served.
TEST_F(RedisCacheTest, StoredVariablesAreComparedNotJustTheSlot) {
  auto cache = Make();
  CacheVariables vars{{"Year", "'2020'"}};
  cache->AddReport("pages", "sales.fr3", &vars, "", "sid_fA");
  const std::vector<std::string> keys = Keys("rs:cache:item:k:*");
  ASSERT_EQ(keys.size(), 1u);
  // The forged item sits under the real item's key with the same report name but other variables.
  // The look-up reaches it through the key, compares the variables in full once, and refuses it.
  SharedCacheItem forged{"sales.fr3", true, {{"year", "'1999'"}}, "forged"};
  ASSERT_TRUE(client->Command({"SET", keys[0], EncodeSharedCacheItem(forged)}));
  std::string got;
  EXPECT_FALSE(cache->GetCachedStream(Into(got), "sales.fr3", &vars, ""));
  EXPECT_EQ(cache->FullComparisons(), 1);
  // Bytes that are no item at all are a miss too.
  ASSERT_TRUE(client->Command({"SET", keys[0], "RSC1\x05garbage"}));
  EXPECT_FALSE(cache->GetCachedStream(Into(got), "sales.fr3", &vars, ""));
}

TEST_F(RedisCacheTest, ItemsUnderAnIdAndTheRunsServedAreFoundByEveryServer) {
  auto one = Make();
  auto two = Make();
  CacheVariables vars{{"Year", "'2020'"}};
  one->AddReport("dialog-result", "dialog.fr3", &vars, "sid_fABC", "sid_fABC");
  std::string got;
  EXPECT_FALSE(two->GetCachedStream(Into(got), "dialog.fr3", &vars, ""));  // found by id only
  EXPECT_FALSE(two->GetCachedStream(Into(got), "x.fr3", nullptr, "SID_FABC"));
  // The fifth argument is the id of the run being served; the cache records it so that the first
  // server can later find the item by that id (700).
  EXPECT_TRUE(two->GetCachedStream(Into(got), "Dialog.fr3", nullptr, "SID_FABC", "sid_fREADER"));
  EXPECT_EQ(got, "dialog-result");
  EXPECT_TRUE(two->GetCachedReportById(Into(got), "sid_fABC"));
  // GetCachedReportById needs the exact id, while ReportNameOfId at 697 also accepts another case.
  EXPECT_FALSE(two->GetCachedReportById(Into(got), "SID_FABC"));  // exact for the run's id
  EXPECT_EQ(two->ReportNameOfId("SID_FABC"), "dialog.fr3");
  // The run served by the second server answers to its own id on the first.
  got.clear();
  EXPECT_TRUE(one->GetCachedReportById(Into(got), "sid_fREADER"));
  EXPECT_EQ(got, "dialog-result");
  EXPECT_EQ(one->ReportNameOfId("sid_fREADER"), "dialog.fr3");
  EXPECT_EQ(one->ReportNameOfId("sid_fNOBODY"), "");
  EXPECT_FALSE(one->GetCachedReportById(Into(got), "sid_fNOBODY"));
}

TEST_F(RedisCacheTest, OrdinaryItemsAreSharedWithTheirRunIds) {
  auto one = Make();
  auto two = Make();
  CacheVariables vars{{"Year", "'2020'"}};
  one->AddReport("pages", "sales.fr3", &vars, "", "sid_fFIRST");
  std::string got;
  ASSERT_TRUE(two->GetCachedStream(Into(got), "sales.fr3", &vars, "", "sid_fSECOND"));
  EXPECT_EQ(got, "pages");
  for (const char* id : {"sid_fFIRST", "sid_fSECOND"}) {
    got.clear();
    EXPECT_TRUE(one->GetCachedReportById(Into(got), id)) << id;
    EXPECT_EQ(got, "pages") << id;
    EXPECT_EQ(two->ReportNameOfId(id), "sales.fr3") << id;
  }
  // Both caches count the one item in Redis, so Count reflects the shared store rather than what
  // each process added.
  EXPECT_EQ(one->Count(), 1);
  EXPECT_EQ(two->Count(), 1);
  // Stopping one server leaves the shared items to the others.
  one.reset();
  EXPECT_TRUE(two->GetCachedStream(Into(got), "sales.fr3", &vars, ""));
}

TEST_F(RedisCacheTest, ItemsExpireInRedisByTheReportsLatency) {
  auto cache = Make();
  CacheVariables vars{{"Year", "'2020'"}};
  latency = 40;
  cache->AddReport("pages", "sales.fr3", &vars, "", "sid_fA");
  cache->AddReport("dialog", "dialog.fr3", nullptr, "sid_fD", "sid_fD");
  cache->AddReport("never", "never.fr3", &vars, "", "sid_fN");
  struct Expected {
    const char* pattern;
    int64_t ttl;
  } expected[] = {
      {"rs:cache:item:k:*", 40},
      {"rs:cache:item:i:*", 40 * 20},  // kept for a later export or print
      {"rs:cache:run:sid_fA", 40},
      {"rs:cache:run:sid_fD", 40 * 20},
  };
  for (const Expected& e : expected) {
    const std::vector<std::string> keys = Keys(e.pattern);
    ASSERT_EQ(keys.size(), 1u) << e.pattern;
    const int64_t ttl = Ttl(keys[0]);
    EXPECT_LE(ttl, e.ttl) << e.pattern;
    // The lower bound allows up to five seconds between storing an item and reading its TTL.
    EXPECT_GE(ttl, e.ttl - 5) << e.pattern;
  }
  EXPECT_EQ(Keys("rs:cache:run:sid_fN").size(), 0u);  // latency 0: not cached
  // Only the sales item and the dialog item were stored; never.fr3 has latency 0.
  EXPECT_EQ(cache->Count(), 2);

  // An item with a latency of a second is gone once Redis has let it expire.
  latency = 1;
  CacheVariables brief{{"Year", "'brief'"}};
  cache->AddReport("brief", "sales.fr3", &brief, "", "sid_fB");
  std::string got;
  EXPECT_TRUE(cache->GetCachedStream(Into(got), "sales.fr3", &brief, ""));
  // Polls every 100 ms for up to ten seconds until Redis has expired the one-second item.
  for (int i = 0; i < 100 && cache->GetCachedStream(Into(got), "sales.fr3", &brief, ""); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(cache->GetCachedStream(Into(got), "sales.fr3", &brief, ""));
  EXPECT_FALSE(cache->GetCachedReportById(Into(got), "sid_fB"));
  EXPECT_EQ(cache->Count(), 2);
}

TEST_F(RedisCacheTest, InactiveCacheNeitherStoresNorServes) {
  auto cache = Make();
  CacheVariables vars{{"Year", "'2020'"}};
  // Close switches the cache off, so AddReport writes nothing. An item stored while the cache is
  // open stays in Redis, is not served while the cache is closed, and is served again after Open.
  cache->Close();
  cache->AddReport("pages", "sales.fr3", &vars, "", "sid_fA");
  EXPECT_TRUE(Keys("rs:cache:*").empty());
  cache->Open();
  cache->AddReport("pages", "sales.fr3", &vars, "", "sid_fA");
  cache->Close();
  std::string got;
  EXPECT_FALSE(cache->GetCachedStream(Into(got), "sales.fr3", &vars, ""));
  cache->Open();
  EXPECT_TRUE(cache->GetCachedStream(Into(got), "sales.fr3", &vars, ""));
}

// Redis stopped: every look-up misses and nothing throws; started again (empty, on the same
// port): the cache finds it by itself and results are stored and served again.
TEST_F(RedisCacheTest, OutageMissesAndTheCacheRecoversByItself) {
  auto cache = Make();
  CacheVariables vars{{"Year", "'2020'"}};
  cache->AddReport("pages", "sales.fr3", &vars, "", "sid_fA");
  // Stops the suite's shared server; Start at 797 brings it back on the same port, empty because
  // nothing is persisted.
  redis_->Stop();
  std::string got;
  for (int i = 0; i < 5; ++i) {
    EXPECT_FALSE(cache->GetCachedStream(Into(got), "sales.fr3", &vars, "", "sid_fR"));
    EXPECT_FALSE(cache->GetCachedReportById(Into(got), "sid_fA"));
    EXPECT_EQ(cache->ReportNameOfId("sid_fA"), "");
    EXPECT_EQ(cache->Count(), 0);
    // Storing during the outage must neither throw nor count as stored.
    cache->AddReport("pages", "sales.fr3", &vars, "", "sid_fA");
  }
  redis_->Start();
  bool hit = false;
  for (int i = 0; i < 100 && !hit; ++i) {
    // The item is stored again on each try, because a store attempted before the cache has
    // reconnected is lost.
    cache->AddReport("again", "sales.fr3", &vars, "", "sid_fA");
    hit = cache->GetCachedStream(Into(got), "sales.fr3", &vars, "");
    if (!hit) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(hit);
  EXPECT_EQ(got, "again");
}

TEST_F(RedisCacheTest, MalformedAddressesAreRefusedAtStart) {
  // Port 0, a port above 65535, an empty host, a port with a letter and an empty port all throw
  // ConversionError. A host without a port, a bracketed or bare IPv6 address, and a socket path
  // are accepted.
  for (const char* address : {"127.0.0.1:0", "127.0.0.1:70000", ":6379", "host:63a", "host:"}) {
    settings.redis = address;
    EXPECT_THROW(Make(), ConversionError) << address;
  }
  for (const char* address : {"localhost", "[::1]:6379", "::1", "/run/redis/redis.sock"}) {
    settings.redis = address;
    EXPECT_NO_THROW(Make()) << address;
  }
}

TEST(SharedCacheItemTest, EveryTruncationOfAnEncodedItemIsRefused) {
  // The pages hold a NUL byte, so the encoding must carry lengths rather than rely on terminators.
  const SharedCacheItem item{"sales.fr3", true, {{"a", "1"}, {"year", "'2020'"}}, std::string("pa\0ges", 6)};
  const std::string bytes = EncodeSharedCacheItem(item);
  const auto decoded = DecodeSharedCacheItem(bytes);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->report_name, item.report_name);
  EXPECT_EQ(decoded->has_variables, item.has_variables);
  EXPECT_EQ(decoded->variables, item.variables);
  EXPECT_EQ(decoded->pages, item.pages);
  // Every proper prefix fails, and so does one extra byte at 829, so the decoder accepts only the
  // exact encoded length.
  for (size_t n = 0; n < bytes.size(); ++n) EXPECT_FALSE(DecodeSharedCacheItem(bytes.substr(0, n))) << n;
  EXPECT_FALSE(DecodeSharedCacheItem(bytes + "x"));
}

// Many request threads share the pool's few connections and one item (ThreadSanitizer runs it).
TEST_F(RedisCacheTest, ConcurrentStoresAndLookUps) {
  auto cache = Make();
  CacheVariables vars{{"Year", "'2020'"}};
  cache->AddReport("pages", "sales.fr3", &vars, "", "sid_fA");
  std::atomic<int> hits{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 12; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 40; ++i) {
        std::string got;
        // Each thread serves the shared item under its own run id, so all 12 × 40 look-ups must
        // hit while other threads store.
        if (cache->GetCachedStream(Into(got), "sales.fr3", &vars, "", "sid_fT" + std::to_string(t)) && got == "pages")
          ++hits;
        CacheVariables own{{"Year", std::to_string(t)}};
        // Each thread stores under its own Year value, and repeats of the same variables replace
        // that item rather than add one, which gives 12 own items plus the first: 13.
        cache->AddReport("own", "sales.fr3", &own, "", "sid_fO" + std::to_string(t));
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(hits, 12 * 40);
  EXPECT_EQ(cache->Count(), 13);
}

}  // namespace
}  // namespace rs
