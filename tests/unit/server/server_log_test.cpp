/*
 * Tests the log writer and its counters. Write queues a line for one of the logs added with
 * AddLevel, and Flush appends the queued lines to that log's file in the log folder. A new file
 * starts with a UTF-8 byte order mark, and each line ends in CRLF. When a file's size in whole
 * kilobytes goes over the limit, it is rotated by renaming, or trimmed in place when only one file
 * may be kept. The fixture gives each test a fresh folder, a 1 KB limit and six logs. The counter
 * tests check current values, maxima and totals under plain and concurrent use.
 */
#include "server/admin/server_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "platform/file_system.h"
#include "server/admin/server_statistic.h"

namespace rs {
namespace {

namespace fs = std::filesystem;

class ServerLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = ::testing::TempDir() + "/server_log_test_" +
          ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
    fs::remove_all(dir);
    fs::create_directories(dir);
    log.SetLogDir(dir);
    // The limit is in kilobytes and the size is counted in whole kilobytes, so a file of 1024 to
    // 2047 bytes is 1 KB and does not yet go over this limit.
    log.SetMaxLogSize(1);
    for (const char* name : {"error.log", "access.log", "referer.log", "agent.log", "server.log", "scheduler.log"})
      log.AddLevel(name);
    log.SetActive(true);
  }
  // A missing file reads as "<missing>" instead of empty text, so an expected empty or absent file
  // cannot pass by accident.
  std::string Read(const std::string& name) { return ReadWholeFile(dir + name).value_or("<missing>"); }

  std::string dir;
  TfrxServerLog log;
};

TEST_F(ServerLogTest, FlushAppendsLinesWithByteOrderMarkOnce) {
  log.Write(kAccessLog, "first");
  // An empty line is dropped: the expected text has no blank CRLF line between first and second.
  log.Write(kAccessLog, "");
  log.Write(kAccessLog, "second");
  log.Flush();
  log.Write(kAccessLog, "third");
  log.Flush();
  // The mark appears once because the second Flush appends to the existing file and does not start
  // a new one.
  EXPECT_EQ(Read("access.log"), "\xEF\xBB\xBF" "first\r\nsecond\r\nthird\r\n");
  EXPECT_FALSE(FileExists(dir + "error.log"));
}

TEST_F(ServerLogTest, BlankTextAndInactiveLogWriteNothing) {
  log.Write(kErrorLog, " \t ");
  log.Flush();
  EXPECT_FALSE(FileExists(dir + "error.log"));
  log.SetActive(false);
  log.Write(kErrorLog, "dropped");
  log.Flush();
  log.SetActive(true);
  log.Flush();
  EXPECT_FALSE(FileExists(dir + "error.log"));
}

TEST_F(ServerLogTest, RotationByRenamingKeepsAtMostMaxFiles) {
  log.SetMaxLogFiles(3);
  for (const char* old : {"error.log-1", "error.log-2"}) ASSERT_TRUE(WriteWholeFile(dir + old, old));
  const std::string line(1100, 'x');
  log.Write(kErrorLog, line);  // 1105 bytes with the mark: one whole kilobyte, not over the limit
  log.Flush();
  EXPECT_FALSE(FileExists(dir + "error.log-3"));
  log.Write(kErrorLog, line);  // 2207 bytes: two kilobytes, over the limit: rotate
  log.Flush();
  EXPECT_FALSE(FileExists(dir + "error.log"));
  EXPECT_EQ(Read("error.log-2"), "error.log-1");  // shifted up one
  EXPECT_FALSE(FileExists(dir + "error.log-3"));  // the oldest was deleted, not kept
  // error.log-1 is the file that was just rotated: 3 bytes of mark plus two lines of 1100 + 2
  // bytes each, 2207 bytes in all.
  EXPECT_EQ(Read("error.log-1").size(), 3 + 2 * (line.size() + 2));
  log.Write(kErrorLog, "fresh");
  log.Flush();
  EXPECT_EQ(Read("error.log"), "\xEF\xBB\xBF" "fresh\r\n");
}

TEST_F(ServerLogTest, SizeOfExactlyTheLimitInKilobytesDoesNotRotate) {
  log.SetMaxLogFiles(5);
  // 3 (mark) + 2043 + 2 = 2048 bytes = 2 KB, which is over a 1 KB limit; 1024..2047 bytes is 1 KB.
  log.Write(kErrorLog, std::string(2043 - 1024, 'a'));
  log.Flush();
  EXPECT_EQ(fs::file_size(dir + "error.log"), 1024u);
  EXPECT_FALSE(FileExists(dir + "error.log-1"));
}

TEST_F(ServerLogTest, TrimmingInPlaceKeepsTheLastWholeLines) {
  // With only one file allowed there is nothing to rename into, so the log is cut down in place.
  log.SetMaxLogFiles(1);
  // Each line is 8 characters, 20 dots and CRLF, 30 bytes, so 80 lines plus the mark make 2403
  // bytes, well over 1 KB.
  for (int i = 0; i < 80; ++i) log.Write(kServerLog, "line " + std::to_string(100 + i) + std::string(20, '.'));
  log.Flush();
  std::string text = Read("server.log");
  EXPECT_LE(text.size(), 1024u);
  EXPECT_EQ(text.substr(0, 5), "line ");  // starts at a whole line, without the mark
  EXPECT_NE(text.find("line 179"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  EXPECT_FALSE(FileExists(dir + "server.log-1"));
  EXPECT_FALSE(FileExists(dir + "server.tmp"));
}

TEST_F(ServerLogTest, VanishedFolderIsMadeAgainAndLinesAreNotLost) {
  // The folder is removed after SetUp made it, so Flush has to create it again before it can
  // write.
  fs::remove_all(dir);
  log.Write(kAccessLog, "kept");
  log.Flush();
  EXPECT_EQ(Read("access.log"), "\xEF\xBB\xBF" "kept\r\n");
}

TEST_F(ServerLogTest, FailedWriteKeepsLinesForTheNextFlush) {
  // A folder with the file's name makes the open for append fail; the queued line must survive
  // until the folder is removed and the next Flush succeeds.
  fs::create_directories(dir + "access.log");  // a folder where the file should be: open fails
  log.Write(kAccessLog, "one");
  log.Flush();
  fs::remove(dir + "access.log");
  log.Write(kAccessLog, "two");
  log.Flush();
  EXPECT_EQ(Read("access.log"), "\xEF\xBB\xBF" "one\r\ntwo\r\n");
}

TEST(ServerLogCountersTest, MaximaFollowCurrentValues) {
  TfrxServerLog log;
  log.StatAddCurrentSession();
  log.StatAddCurrentSession();
  log.StatRemoveCurrentSession();
  log.StatAddCurrentReport();
  log.StatRemoveCurrentReport();
  log.StatAddCacheHit();
  log.ErrorReached();
  // Report times feed both the maximum (40) and the running total (40 + 25 = 65).
  log.StartAddReportTime(40);
  log.StartAddReportTime(25);
  EXPECT_EQ(log.CurrentSessions(), 1);
  EXPECT_EQ(log.MaxSessions(), 2);
  EXPECT_EQ(log.TotalSessions(), 2);
  EXPECT_EQ(log.CurrentReports(), 0);
  EXPECT_EQ(log.MaxReports(), 1);
  EXPECT_EQ(log.TotalReports(), 1);
  EXPECT_EQ(log.TotalCacheHits(), 1);
  EXPECT_EQ(log.ErrorsCount(), 1);
  EXPECT_EQ(log.MaxReportTime(), 40);
  EXPECT_EQ(log.TotalReportTime(), 65);
}

TEST(ServerLogCountersTest, ConcurrentSessionsCountExactly) {
  TfrxServerLog log;
  // Each thread adds and then removes a session, so the current count ends at 0, the total is 2 ×
  // 10000, and the maximum is 1 or 2 depending on how the threads overlapped; a lost update would
  // break one of these.
  auto work = [&log] {
    for (int i = 0; i < 10000; ++i) {
      log.StatAddCurrentSession();
      log.StatRemoveCurrentSession();
    }
  };
  std::thread a(work), b(work);
  a.join();
  b.join();
  EXPECT_EQ(log.CurrentSessions(), 0);
  EXPECT_EQ(log.TotalSessions(), 20000);
  EXPECT_GE(log.MaxSessions(), 1);
  EXPECT_LE(log.MaxSessions(), 2);
}

TEST(FormatUpTimeTest, PartsOfTheElapsedTime) {
  struct Case {
    int64_t seconds;
    const char* text;
  } cases[] = {
      {0, "0 days 0 hours 0 minutes 0 seconds"},
      {86400 + 2 * 3600 + 3 * 60 + 4, "1 days 2 hours 3 minutes 4 seconds"},
      {25 * 3600, "1 days 1 hours 0 minutes 0 seconds"},
      {59, "0 days 0 hours 0 minutes 59 seconds"},
      {400 * 86400 + 86399, "400 days 23 hours 59 minutes 59 seconds"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TfrxServerStatistic::FormatUpTime(std::chrono::seconds(c.seconds)), c.text) << c.seconds;
}

}  // namespace
}  // namespace rs

namespace rs {
namespace {

TEST(ServerLogStartUpTest, LinesBeforeTheLogIsSwitchedOnAreKept) {
  std::string dir = ::testing::TempDir() + "/server_log_start_up/";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  TfrxServerLog log;
  log.SetLogDir(dir);
  log.AddLevel("server.log");
  // Index 0 is the first log added, so this line goes to server.log.
  log.Write(0, "Started");
  // Here the lines were written before the log was first switched on, and they stay queued through
  // an inactive Flush. In BlankTextAndInactiveLogWriteNothing, lines written after
  // SetActive(false) are dropped instead.
  log.Flush();  // the writer thread may flush before start-up has switched the log on
  log.SetActive(true);
  log.Flush();
  EXPECT_EQ(ReadWholeFile(dir + "server.log").value_or(""), "\xEF\xBB\xBF" "Started\r\n");
}

}  // namespace
}  // namespace rs
