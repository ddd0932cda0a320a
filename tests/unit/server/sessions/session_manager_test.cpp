/*
 * Tests for TfrxSessionManager, which tracks sessions by id, removes a completed session's folder
 * once its expiry window has passed, and clears stale session folders at start-up and at
 * destruction. Time is driven by passing explicit Clock points to CompleteSessionId and CleanUp
 * instead of sleeping, so window edges can be probed to the millisecond. Each fixture test gets
 * its own temporary root, and MakeFolder plants a folder with one file to stand for a session's
 * output. The format of ids from NewSessionId is checked on its own.
 */
#include "server/sessions/session_manager.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/file_system.h"

namespace rs {
namespace {

namespace fs = std::filesystem;
using Clock = TfrxSessionManager::Clock;
using std::chrono::milliseconds;

class SessionManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The root is made unique per test from part of a fresh session id and ends in "/", so paths
    // are joined with a plain +.
    root = ::testing::TempDir() + "sessions_" + NewGuidHexForTest() + "/";
    fs::create_directories(root);
  }
  void TearDown() override { fs::remove_all(root); }
  // These are the eight hex digits right after the five-character prefix, used only to keep root
  // folder names apart.
  static std::string NewGuidHexForTest() { return NewSessionId().substr(5, 8); }
  // Creates the folder a session with this id would own under root and puts one file in it, so a
  // removed file can be told apart from a folder that was never made. Returns the folder path.
  std::string MakeFolder(const std::string& id) {
    fs::create_directories(root + id);
    WriteWholeFile(root + id + "/result.pdf", "x");
    return root + id;
  }
  std::string root;
};

// Records whether the manager stopped the run. Tests hand it over through SetReportThread and
// check the flag after removal.
struct FakeRun : TfrxStoppable {
  bool terminated = false;
  void Terminate() override { terminated = true; }
};

TEST(SessionId, FormatIsPrefixAndUpperHex) {
  std::string id = NewSessionId();
  // There are 37 characters: the five-character prefix and 32 upper-case hex digits.
  ASSERT_EQ(id.size(), 37u);
  EXPECT_EQ(id.substr(0, 5), "sid_f");
  for (char c : id.substr(5)) EXPECT_TRUE(isxdigit(c) && !islower(c));
  EXPECT_TRUE(IsSessionIdText(id));
  // Each rejected text breaks one rule: prefix only, one digit short, one digit extra, wrong
  // prefix letter, lower-case digits, and a right-length text whose last character is a line
  // break.
  for (const std::string& bad : {std::string("sid_f"), id.substr(0, 36), id + "0", "sid_x" + id.substr(5),
                                "sid_f" + std::string(32, 'a'), "sid_f" + std::string(31, 'A') + "\n"})
    EXPECT_FALSE(IsSessionIdText(bad)) << bad;
}

TEST_F(SessionManagerTest, ExpiryWindowUsesTheHundredThousandDivisor) {
  TfrxSessionManager m(600, root, false);
  // 518,400 ms is 600 × 864 ms. The same 864 ms per unit of timeout gives the 8.64 s window for a
  // timeout of 10 below.
  EXPECT_EQ(std::chrono::duration_cast<milliseconds>(m.ExpiryWindow()).count(), 518400);
  const std::string id = NewSessionId();
  MakeFolder(id);
  m.AddSession(id);
  const auto t0 = Clock::now();
  m.CompleteSessionId(id, t0);
  // One millisecond inside the window after completion the folder stays. One past it, the entry
  // and its folder both go.
  m.CleanUp(t0 + milliseconds(518399));
  EXPECT_TRUE(DirectoryExists(root + id));
  m.CleanUp(t0 + milliseconds(518401));
  EXPECT_FALSE(DirectoryExists(root + id));
  // Removing the folder also removes the entry.
  EXPECT_EQ(m.Count(), 0u);
}

TEST_F(SessionManagerTest, EntriesWithoutFolderOrRunLeaveWhenComplete) {
  TfrxSessionManager m(600, root, false);
  const std::string plain = NewSessionId(), fetcher = NewSessionId(), running = NewSessionId();
  m.AddSession(plain);
  m.AddSession(fetcher);
  // The file name points into another session's folder, which is what keeps this entry after
  // completion. The plain entry has no folder, names none and holds no run, so it leaves at once.
  m.SetFileName(fetcher, "/" + NewSessionId() + "/index.html");
  m.AddSession(running);
  m.SetReportThread(running, std::make_shared<FakeRun>());
  for (const auto& id : {plain, fetcher, running}) m.CompleteSessionId(id);
  EXPECT_EQ(m.FindSessionById(plain), nullptr);
  EXPECT_NE(m.FindSessionById(fetcher), nullptr);
  EXPECT_NE(m.FindSessionById(running), nullptr);
  m.CompleteSessionId("unknown");  // nothing happens
}

// A session that only fetched documents made no folder: it leaves without a look for one, unless
// it names another session's folder or holds a run. A session completed the usual way with a
// folder on disk stays.
TEST_F(SessionManagerTest, FolderlessSessionsLeaveUnlessTheyReferToAFolderOrRun) {
  TfrxSessionManager m(600, root, false);
  struct Case {
    const char* what;
    bool folderless;
    bool fetches_other_folder, running, has_folder;
    bool stays;
  } cases[] = {
      {"plain document fetch", true, false, false, false, false},
      {"fetch from another session's folder", true, true, false, false, true},
      {"holding a run", true, false, true, false, true},
      {"usual completion, folder on disk", false, false, false, true, true},
      {"usual completion, no folder", false, false, false, false, false},
  };
  for (const Case& c : cases) {
    const std::string id = NewSessionId();
    m.AddSession(id);
    // A file name of the form /<other id>/index.html is how an entry refers to another session's
    // folder.
    if (c.fetches_other_folder) m.SetFileName(id, "/" + NewSessionId() + "/index.html");
    if (c.running) m.SetReportThread(id, std::make_shared<FakeRun>());
    if (c.has_folder) MakeFolder(id);
    // The last two cases differ only in whether a folder exists on disk, so for a usual completion
    // the folder alone decides whether the entry stays.
    if (c.folderless) m.CompleteFolderlessSession(id);
    else m.CompleteSessionId(id);
    EXPECT_EQ(m.FindSessionById(id) != nullptr, c.stays) << c.what;
  }
}

TEST_F(SessionManagerTest, OpenEntriesNeverExpire) {
  TfrxSessionManager m(1, root, false);
  const std::string id = NewSessionId();
  MakeFolder(id);
  m.AddSession(id);
  // A day later with the smallest timeout: expiry counts only from completion, so an entry never
  // completed keeps its folder.
  m.CleanUp(Clock::now() + std::chrono::hours(24));
  EXPECT_TRUE(DirectoryExists(root + id));
  EXPECT_FALSE(m.Completed(id));
}

TEST_F(SessionManagerTest, RecentFetchKeepsAnExpiredFolderAndLaterEntriesAreStillCleaned) {
  TfrxSessionManager m(10, root, false);  // window 8.64 s
  const std::string owner = NewSessionId(), fetcher = NewSessionId(), other = NewSessionId();
  MakeFolder(owner);
  MakeFolder(other);
  const auto t0 = Clock::now();
  m.AddSession(owner);
  m.AddSession(fetcher);
  m.AddSession(other);
  m.SetFileName(fetcher, "/" + owner + "/result.pdf");
  m.CompleteSessionId(owner, t0);
  m.CompleteSessionId(other, t0);
  // The fetcher named the owner's file and completes 5 s after the owner.
  m.CompleteSessionId(fetcher, t0 + milliseconds(5000));
  // At 9 s other is 360 ms past its 8.64 s window and goes. The owner is as old, but the fetch
  // naming its folder completed only 4 s earlier, so the folder stays.
  m.CleanUp(t0 + milliseconds(9000));
  EXPECT_TRUE(DirectoryExists(root + owner));
  EXPECT_FALSE(DirectoryExists(root + other));
  // At 14 s the fetcher is 9 s past its completion and expires, and the owner's folder goes with
  // it, leaving no entries.
  m.CleanUp(t0 + milliseconds(14000));
  EXPECT_FALSE(DirectoryExists(root + owner));
  EXPECT_EQ(m.Count(), 0u);
}

TEST_F(SessionManagerTest, RemovalStopsTheRunAndLeavesSubfolders) {
  TfrxSessionManager m(1, root, false);
  const std::string id = NewSessionId();
  MakeFolder(id);
  fs::create_directories(root + id + "/sub");
  auto run = std::make_shared<FakeRun>();
  m.AddSession(id);
  m.SetReportThread(id, run);
  // Keeps a shared pointer to the entry, to check that it outlives its removal from the manager.
  auto held = m.FindSessionById(id);
  const auto t0 = Clock::now();
  m.CompleteSessionId(id, t0);
  // A timeout of 1 gives an 864 ms window, well inside 5 s.
  m.CleanUp(t0 + std::chrono::seconds(5));
  EXPECT_TRUE(run->terminated);
  EXPECT_EQ(m.FindSessionById(id), nullptr);
  EXPECT_EQ(held->SessionId(), id);  // a holder keeps its entry alive
  // Files directly in the session folder are deleted but a subfolder is not, so the folder itself
  // remains.
  EXPECT_TRUE(DirectoryExists(root + id + "/sub"));
  EXPECT_FALSE(FileExists(root + id + "/result.pdf"));
}

// A busy server makes folders faster than a budget per pass would remove them: one pass removes
// every expired entry with its folder.
TEST_F(SessionManagerTest, OnePassRemovesEveryExpiredEntry) {
  TfrxSessionManager m(1, root, false);
  const auto t0 = Clock::now();
  // 300 entries are completed at one instant, and all are past the window at the single CleanUp
  // call.
  for (int i = 0; i < 300; ++i) {
    std::string id = NewSessionId();
    MakeFolder(id);
    m.AddSession(id);
    m.CompleteSessionId(id, t0);
  }
  const std::string open = NewSessionId();  // still connected: stays
  MakeFolder(open);
  m.AddSession(open);
  m.CleanUp(t0 + std::chrono::seconds(5));
  EXPECT_EQ(m.Count(), 1u);
  size_t folders = 0;
  // Counts the directories left under root. Only the open session's should remain.
  for (const auto& e : fs::directory_iterator(root)) folders += e.is_directory();
  EXPECT_EQ(folders, 1u);
}

// Passes run about every 11 seconds, more often when the expiry window is shorter, but not more
// than once a second.
TEST_F(SessionManagerTest, PassIntervalFollowsAShortExpiryWindow) {
  struct Case {
    int64_t timeout;
    int64_t interval_ms;
  } cases[] = {{600, 11000}, {5, 4320}, {1, 1000}, {0, 1000}};
  for (const Case& c : cases) {
    TfrxSessionManager m(c.timeout, root, false);
    EXPECT_EQ(std::chrono::duration_cast<milliseconds>(m.PassInterval()).count(), c.interval_ms) << c.timeout;
  }
}

TEST_F(SessionManagerTest, StartUpRemovesOnlyEarlierSessionFolders) {
  const std::string old_id = NewSessionId();
  MakeFolder(old_id);
  fs::create_directories(root + old_id + "/deep/er");
  fs::create_directories(root + "keep");
  // A plain file with the prefix and a folder whose name is no session id are left alone. Only the
  // earlier session's folder is removed, nested content included.
  WriteWholeFile(root + "sid_file.txt", "x");
  TfrxSessionManager m(600, root, false);
  const std::string fresh = NewSessionId();
  MakeFolder(fresh);
  m.AddSession(fresh);
  // The old folder must be gone once this returns, while the fresh session registered beforehand
  // keeps its folder.
  m.WaitOldSessionsCleanup();
  EXPECT_FALSE(DirectoryExists(root + old_id));
  EXPECT_TRUE(DirectoryExists(root + fresh));
  EXPECT_TRUE(DirectoryExists(root + "keep"));
  EXPECT_TRUE(FileExists(root + "sid_file.txt"));
}

TEST_F(SessionManagerTest, ShutDownDeletesFoldersInUse) {
  const std::string id = NewSessionId();
  {
    TfrxSessionManager m(600, root, true);
    m.AddSession(id);
    // The folder is made after AddSession, so the deletion at the end of the block has to find it
    // on disk then, not at registration.
    MakeFolder(id);
  }
  EXPECT_FALSE(DirectoryExists(root + id));
}

// A root folder given without its trailing separator must still find the session folders in it
// at start-up, at expiry and at shut-down (not "<root>sid_f...").
TEST_F(SessionManagerTest, RootWithoutTrailingSeparatorStillDeletesFolders) {
  // This is the root path with its final "/" cut off.
  const std::string bare_root = root.substr(0, root.size() - 1);
  const std::string old_id = NewSessionId(), expiring = NewSessionId(), open = NewSessionId();
  MakeFolder(old_id);
  {
    TfrxSessionManager m(600, bare_root, false);
    // SessionPath restores the separator, so later joins give <root>/sid_f... rather than a
    // sibling path.
    EXPECT_EQ(m.SessionPath(), root);
    m.WaitOldSessionsCleanup();
    EXPECT_FALSE(DirectoryExists(root + old_id));
    MakeFolder(expiring);
    m.AddSession(expiring);
    const auto t0 = Clock::now();
    m.CompleteSessionId(expiring, t0);
    // One millisecond past the window, taken from the manager itself.
    m.CleanUp(t0 + m.ExpiryWindow() + milliseconds(1));
    EXPECT_FALSE(DirectoryExists(root + expiring));
    MakeFolder(open);
    m.AddSession(open);
  }
  // Leaving the block destroyed the manager with this session still registered, and its folder is
  // expected gone too.
  EXPECT_FALSE(DirectoryExists(root + open));
}

}  // namespace
}  // namespace rs
