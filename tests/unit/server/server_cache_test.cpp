#include "server/sessions/server_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>

#include "platform/file_system.h"
#include "platform/text/ascii_case.h"
#include "server/core/config.h"

namespace rs {
namespace {

namespace fs = std::filesystem;
using Clock = TfrxServerCache::Clock;

class ServerCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = ::testing::TempDir() + "/server_cache_" +
          ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
    fs::remove_all(dir);
    fs::create_directories(dir);
    settings.path = dir;
  }
  std::unique_ptr<TfrxServerCache> Make() {
    return std::make_unique<TfrxServerCache>(settings, [this](const std::string& name) {
      return name == "never.fr3" ? 0 : latency;
    }, false);
  }
  // A loader that records what it got.
  TfrxServerCache::Loader Into(std::string& out) {
    return [&out](std::string_view bytes) { out.assign(bytes); };
  }
  size_t CacheFiles() {
    size_t n = 0;
    for (const auto& e : fs::directory_iterator(dir)) n += e.path().filename().string().rfind("$fr", 0) == 0;
    return n;
  }

  std::string dir;
  TfrxServerCache::Settings settings;
  int64_t latency = 300;
};

TEST_F(ServerCacheTest, FindsByNameAndVariablesOnly) {
  auto cache = Make();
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
      {"other.fr3", {{"Year", "'2020'"}, {"AUTHLOGIN", "'ann'"}}},
  };
  for (const Miss& m : misses) EXPECT_FALSE(cache->GetCachedStream(Into(got), m.name, &m.vars, "")) << m.name;
  EXPECT_FALSE(cache->GetCachedStream(Into(got), "sales.fr3", nullptr, ""));
}

TEST_F(ServerCacheTest, ItemsStoredUnderAnIdAreFoundByIdInAnyCase) {
  auto cache = Make();
  CacheVariables vars{{"Year", "'2020'"}};
  cache->AddReport("dialog-result", "dialog.fr3", &vars, "sid_fABC", "sid_fABC");
  std::string got;
  EXPECT_FALSE(cache->GetCachedStream(Into(got), "dialog.fr3", &vars, ""));
  // Found by id whatever the variables, but only for the report that stored it.
  EXPECT_FALSE(cache->GetCachedStream(Into(got), "x.fr3", nullptr, "SID_FABC"));
  EXPECT_TRUE(cache->GetCachedStream(Into(got), "Dialog.fr3", nullptr, "SID_FABC"));
  EXPECT_EQ(got, "dialog-result");
  EXPECT_TRUE(cache->GetCachedReportById(Into(got), "sid_fABC"));
  EXPECT_FALSE(cache->GetCachedReportById(Into(got), "SID_FABC"));  // exact for the run's id
  EXPECT_EQ(cache->ReportNameOfId("sid_fabc"), "dialog.fr3");
  // An id item outlives the ordinary latency.
  cache->ExpirePass(Clock::now() + std::chrono::seconds(latency + 1));
  EXPECT_EQ(cache->Count(), 1);
  cache->ExpirePass(Clock::now() + std::chrono::seconds(latency * 20 + 1));
  EXPECT_EQ(cache->Count(), 0);
}

TEST_F(ServerCacheTest, LatencyZeroAndInactiveCacheStoreNothing) {
  auto cache = Make();
  cache->AddReport("p", "never.fr3", nullptr, "", "i");
  EXPECT_EQ(cache->Count(), 0);
  settings.active = false;
  auto off = Make();
  off->AddReport("p", "sales.fr3", nullptr, "", "i");
  std::string got;
  EXPECT_EQ(off->Count(), 0);
  EXPECT_FALSE(off->GetCachedStream(Into(got), "sales.fr3", nullptr, ""));
}

TEST_F(ServerCacheTest, ExpiryRemovesItemsAndTheirFiles) {
  settings.memory = false;
  auto cache = Make();
  cache->AddReport("on-disk", "sales.fr3", nullptr, "", "i");
  EXPECT_EQ(CacheFiles(), 1u);
  std::string got;
  EXPECT_TRUE(cache->GetCachedStream(Into(got), "sales.fr3", nullptr, ""));
  EXPECT_EQ(got, "on-disk");
  cache->ExpirePass(Clock::now() + std::chrono::seconds(latency - 5));
  EXPECT_EQ(cache->Count(), 1);
  cache->ExpirePass(Clock::now() + std::chrono::seconds(latency + 1));
  EXPECT_EQ(cache->Count(), 0);
  EXPECT_EQ(CacheFiles(), 0u);
}

TEST_F(ServerCacheTest, HugeLatenciesKeepItemsInsteadOfOverflowing) {
  for (const int64_t huge : {int64_t{9300000000}, std::numeric_limits<int64_t>::max()}) {
    latency = huge;
    auto cache = Make();
    cache->AddReport("p", "sales.fr3", nullptr, "", "i");
    cache->AddReport("q", "sales.fr3", nullptr, "sid", "j");  // an id item lives longer still
    cache->ExpirePass(Clock::now() + std::chrono::hours(24 * 365));
    EXPECT_EQ(cache->Count(), 2) << huge;
  }
}

TEST_F(ServerCacheTest, MemoryBudgetSendsLargeItemsToFiles) {
  settings.max_memory_bytes = 10;
  auto cache = Make();
  cache->AddReport("12345678", "a.fr3", nullptr, "", "1");
  cache->AddReport("12345678", "b.fr3", nullptr, "", "2");
  EXPECT_EQ(cache->MemoryBytes(), 8);
  EXPECT_EQ(CacheFiles(), 1u);
  std::string got;
  EXPECT_TRUE(cache->GetCachedStream(Into(got), "b.fr3", nullptr, ""));
  EXPECT_EQ(got, "12345678");
}

// A request's variables as a long list, distinct for each n.
CacheVariables LongList(int n, int count = 2000) {
  CacheVariables v;
  for (int i = 0; i < count; ++i) v.emplace_back("Var" + std::to_string(i), "'" + std::to_string(n * 100000 + i) + "'");
  return v;
}

// A look-up is led by the digest of the report name and the variables to the items stored under
// it: among many items of one report with long variable lists only the matching one is compared
// in full, and one that matches none is compared with none.
TEST_F(ServerCacheTest, LookUpComparesInFullOnlyItemsWithTheSameDigest) {
  auto cache = Make();
  for (int n = 0; n < 40; ++n) {
    const CacheVariables v = LongList(n);
    cache->AddReport("pages" + std::to_string(n), "big.fr3", &v, "", "sid" + std::to_string(n));
  }
  CacheVariables wanted = LongList(27);
  std::reverse(wanted.begin(), wanted.end());  // the order of the variables does not matter
  for (auto& [name, value] : wanted) name = LowerAscii(name);  // nor the case of their names
  const TfrxCacheKey key(&wanted);
  std::string got;
  EXPECT_TRUE(cache->GetCachedStream(Into(got), "BIG.fr3", key, ""));
  EXPECT_EQ(got, "pages27");
  EXPECT_EQ(cache->FullComparisons(), 1);
  CacheVariables one_value_differs = LongList(27);
  one_value_differs[1500].second = "'other'";
  EXPECT_FALSE(cache->GetCachedStream(Into(got), "big.fr3", &one_value_differs, ""));
  EXPECT_FALSE(cache->GetCachedStream(Into(got), "other.fr3", key, ""));
  EXPECT_EQ(cache->FullComparisons(), 1);
  // Expired and cleared items leave the index with them.
  cache->ExpirePass(Clock::now() + std::chrono::seconds(latency + 1));
  EXPECT_FALSE(cache->GetCachedStream(Into(got), "big.fr3", key, ""));
  EXPECT_EQ(cache->MemoryBytes(), 0);
}

// What an item keeps of the variables is memory too: it counts in the budget whether the pages
// stay in memory or go to a file, and a result whose variables do not fit is not kept at all.
TEST_F(ServerCacheTest, VariablesCountInTheMemoryBudget) {
  settings.max_memory_bytes = 1 << 20;
  auto cache = Make();
  const CacheVariables first = LongList(1, 4000), second = LongList(2, 4000), third = LongList(3, 4000);
  cache->AddReport("p1", "a.fr3", &first, "", "1");
  const int64_t one = cache->MemoryBytes();
  EXPECT_GT(one, 4000 * 20);  // names and values, not just the two bytes of pages
  cache->AddReport(std::string(600 * 1024, 'x'), "a.fr3", &second, "", "2");  // pages beyond the budget: a file
  EXPECT_EQ(CacheFiles(), 1u);
  EXPECT_GT(cache->MemoryBytes(), 2 * one - 10);
  int64_t stored = cache->Count();
  int refused = 0;
  for (int n = 3; n < 40 && refused == 0; ++n) {
    const CacheVariables v = LongList(n, 4000);
    cache->AddReport("p", "a.fr3", &v, "", std::to_string(n));
    if (cache->Count() == stored) refused = n;
    stored = cache->Count();
  }
  ASSERT_NE(refused, 0);
  EXPECT_LE(cache->MemoryBytes(), settings.max_memory_bytes);
  std::string got;
  const CacheVariables not_kept = LongList(refused, 4000);
  EXPECT_FALSE(cache->GetCachedStream(Into(got), "a.fr3", &not_kept, ""));
  EXPECT_TRUE(cache->GetCachedStream(Into(got), "a.fr3", &first, ""));
  // An item kept under an id (a dialog report's result) keeps no variables.
  cache->Clear();
  cache->AddReport("dlg", "d.fr3", &third, "sid_fX", "sid_fX");
  EXPECT_EQ(cache->MemoryBytes(), 3);
  cache->ExpirePass(Clock::now() + std::chrono::hours(24 * 365));
  EXPECT_EQ(cache->MemoryBytes(), 0);
}

TEST_F(ServerCacheTest, UnreadableItemIsAMissAndFailedFileStoreSwitchesTheCacheOff) {
  auto cache = Make();
  cache->AddReport("garbage", "a.fr3", nullptr, "", "1");
  auto failing = [](std::string_view) { throw std::runtime_error("not a prepared report"); };
  EXPECT_FALSE(cache->GetCachedStream(failing, "a.fr3", nullptr, ""));
  EXPECT_TRUE(cache->GetCachedReportById(failing, "1"));

  settings.memory = false;
  settings.path = dir + "file-not-folder/";
  ASSERT_TRUE(WriteWholeFile(dir + "file-not-folder", "x"));
  auto broken = Make();
  broken->AddReport("p", "a.fr3", nullptr, "", "1");
  EXPECT_FALSE(broken->Active());
  broken->AddReport("p", "a.fr3", nullptr, "", "1");
  EXPECT_EQ(broken->Count(), 0);
}

TEST_F(ServerCacheTest, StartAndClearRemoveOldCacheFiles) {
  ASSERT_TRUE(WriteWholeFile(dir + "$frOLD.tmp", "old"));
  ASSERT_TRUE(WriteWholeFile(dir + "keep.txt", "keep"));
  settings.memory = false;
  auto cache = Make();
  EXPECT_EQ(CacheFiles(), 0u);
  cache->AddReport("p", "a.fr3", nullptr, "", "1");
  cache->Clear();
  EXPECT_EQ(cache->Count(), 0);
  EXPECT_EQ(CacheFiles(), 0u);
  EXPECT_TRUE(FileExists(dir + "keep.txt"));
}

TEST(CacheVariablesTest, Equality) {
  // A list and no list differ, also when the list is empty.
  CacheVariables empty;
  EXPECT_FALSE(EqualCacheVariables(&empty, nullptr));
  EXPECT_TRUE(EqualCacheVariables(&empty, &empty));
  CacheVariables a{{"A", "1"}, {"B", "'x'"}};
  CacheVariables b{{"b", "'x'"}, {"a", "1"}};
  CacheVariables c{{"A", "1"}, {"B", "'X'"}};
  CacheVariables d{{"A", "1"}};
  EXPECT_TRUE(EqualCacheVariables(nullptr, nullptr));
  EXPECT_FALSE(EqualCacheVariables(&a, nullptr));
  EXPECT_TRUE(EqualCacheVariables(&a, &b));
  EXPECT_FALSE(EqualCacheVariables(&a, &c));
  EXPECT_FALSE(EqualCacheVariables(&a, &d));
}

}  // namespace
}  // namespace rs
