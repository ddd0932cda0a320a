// Documents opened for an answer (one open and fstat, bytes read with the size known) and the
// digests kept per file.
#include "server/core/static_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <filesystem>

#include "platform/bytes/md5.h"
#include "platform/file_system.h"
#include "server/core/file_digests.h"
#include "server/core/small_files.h"

namespace rs {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

// Each test gets a temporary folder named after the process id, with one subfolder inside it.
class StaticFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = ::testing::TempDir() + "static_" + std::to_string(::getpid()) + "/";
    fs::create_directories(root + "folder");
  }
  void TearDown() override { fs::remove_all(root); }
  std::string root;
};

TEST_F(StaticFileTest, KindSizeAndBytesOfWhatANameOpens) {
  // 300 KiB, so reading takes several buffer fills.
  const std::string big(300 * 1024, 'b');  // more than one read of a pipe-sized buffer
  WriteWholeFile(root + "small.txt", "hello");
  WriteWholeFile(root + "big.bin", big);
  WriteWholeFile(root + "empty.txt", "");
  // A FIFO must open without waiting for a writer. It counts as neither a file nor a folder, and
  // reading it gives nullopt.
  ASSERT_EQ(::mkfifo((root + "pipe").c_str(), 0600), 0);
  struct Case {
    std::string path;
    bool is_file, is_folder;
    std::optional<std::string> bytes;
  } cases[] = {
      {root + "small.txt", true, false, "hello"},
      {root + "big.bin", true, false, big},
      {root + "empty.txt", true, false, ""},
      {root + "folder", false, true, std::nullopt},
      {root + "missing", false, false, std::nullopt},
      {root + "pipe", false, false, std::nullopt},  // opening does not wait for a writer
  };
  // Size is checked only where bytes are expected. ReadAll gives nullopt for the folder, the
  // missing name and the pipe.
  for (const Case& c : cases) {
    OpenedFile file = OpenedFile::Open(c.path);
    EXPECT_EQ(file.IsFile(), c.is_file) << c.path;
    EXPECT_EQ(file.IsFolder(), c.is_folder) << c.path;
    if (c.bytes) {
      EXPECT_EQ(file.Size(), static_cast<int64_t>(c.bytes->size())) << c.path;
    }
    EXPECT_EQ(file.ReadAll(), c.bytes) << c.path;
  }
}

// Files under /proc report size 0 from fstat yet have content, so ReadAll must read to end of file
// rather than stop at the reported size.
TEST_F(StaticFileTest, AFileThatSaysItIsEmptyIsReadToItsEnd) {
  OpenedFile file = OpenedFile::Open("/proc/self/status");
  ASSERT_TRUE(file.IsFile());
  EXPECT_EQ(file.Size(), 0);
  const auto bytes = file.ReadAll();
  ASSERT_TRUE(bytes);
  EXPECT_NE(bytes->find("Pid:"), std::string::npos);
}

TEST_F(StaticFileTest, ModifiedTimeIsTheFilesToTheSecond) {
  const std::string path = root + "dated.txt";
  WriteWholeFile(path, "x");
  // The modification time is 1,600,000,000 s plus 700,000 µs; Modified drops the 0.7 s fraction.
  const timeval times[2] = {{1'600'000'000, 0}, {1'600'000'000, 700'000}};
  ASSERT_EQ(::utimes(path.c_str(), times), 0);
  EXPECT_EQ(OpenedFile::Open(path).Modified(), std::chrono::system_clock::time_point(seconds(1'600'000'000)));
}

// A digest is kept for a stamp; bytes handed in later under the same stamp are not digested again
// (that is what keeping means), so handing in other bytes shows whether the kept one was used.
TEST(FileDigests, KeptOnlyForTheSameSettledStampOfTheWholeFile) {
  const auto now = std::chrono::system_clock::now();
  const int64_t now_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
  // old_ns is ten seconds before now, far enough to count as settled. The "within the last second"
  // cases use a time 100 ms before now.
  const int64_t old_ns = now_ns - 10'000'000'000;
  // By the case labels, the fields are device, inode, size, modification time and change time, in
  // nanoseconds.
  const FileStamp settled{1, 42, 5, old_ns, old_ns};
  struct Case {
    const char* what;
    FileStamp first;
    std::string first_bytes;
    FileStamp second;
    bool second_kept;  // the second call answers with the first bytes' digest
  } cases[] = {
      {"same settled stamp", settled, "hello", settled, true},
      {"rewritten: new change time", settled, "hello", {1, 42, 5, old_ns, now_ns - 5}, false},
      {"other inode", settled, "hello", {1, 43, 5, old_ns, old_ns}, false},
      {"other device", settled, "hello", {2, 42, 5, old_ns, old_ns}, false},
      {"other size", settled, "hello", {1, 42, 6, old_ns, old_ns}, false},
      {"other modification time", settled, "hello", {1, 42, 5, old_ns + 1, old_ns}, false},
      {"changed within the last second", {1, 42, 5, old_ns, now_ns - 100'000'000}, "hello",
       {1, 42, 5, old_ns, now_ns - 100'000'000}, false},
      {"modified within the last second", {1, 42, 5, now_ns - 100'000'000, old_ns}, "hello",
       {1, 42, 5, now_ns - 100'000'000, old_ns}, false},
      {"bytes not the whole file", settled, "hell", settled, false},
  };
  for (const Case& c : cases) {
    TfrxFileDigests digests;
    // The first call always digests the bytes it is given.
    EXPECT_EQ(digests.DigestOf("/root/a.txt", c.first, c.first_bytes, now), Md5Hex(c.first_bytes)) << c.what;
    const std::string expected = c.second_kept ? Md5Hex(c.first_bytes) : Md5Hex("world");
    // In the last case "hell" is 4 bytes while the stamp says 5, so nothing was kept and "world"
    // is digested.
    EXPECT_EQ(digests.DigestOf("/root/a.txt", c.second, "world", now), expected) << c.what;
  }
}

TEST(FileDigests, EachPathHasItsOwnAndAFullCacheStaysCorrect) {
  const auto now = std::chrono::system_clock::now();
  const int64_t old_ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count() - 10'000'000'000;
  // With room for two and three paths in turn, entries are pushed out. Every answer must still be
  // the digest of the bytes given, whether kept or not.
  TfrxFileDigests digests(2);
  const std::string names[] = {"/r/a", "/r/b", "/r/c", "/r/a", "/r/b", "/r/c"};
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < 3; ++i) {
      const std::string bytes = "bytes of " + names[i];
      // Each path gets its own inode, and its size matches its bytes, so each stamp is valid for
      // its bytes.
      const FileStamp stamp{1, static_cast<ino_t>(10 + i), static_cast<int64_t>(bytes.size()), old_ns, old_ns};
      EXPECT_EQ(digests.DigestOf(names[i], stamp, bytes, now), Md5Hex(bytes)) << names[i] << " round " << round;
    }
}

// Kept bytes answer only for the stamp they were read under, and only small, settled, whole files
// are kept.
TEST(SmallFiles, KeptOnlyForTheSameStampOfASmallSettledWholeFile) {
  const auto now = std::chrono::system_clock::now();
  const int64_t now_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
  const int64_t old_ns = now_ns - 10'000'000'000;
  const FileStamp settled{1, 42, 5, old_ns, old_ns};
  struct Case {
    const char* what;
    FileStamp kept_under;
    std::string bytes;
    FileStamp asked;
    bool found;
  } cases[] = {
      {"same stamp", settled, "hello", settled, true},
      {"rewritten: new change time", settled, "hello", {1, 42, 5, old_ns, now_ns - 5}, false},
      {"other inode", settled, "hello", {1, 43, 5, old_ns, old_ns}, false},
      {"other size", settled, "hello", {1, 42, 6, old_ns, old_ns}, false},
      {"changed within the last second", {1, 42, 5, old_ns, now_ns - 100'000'000}, "hello",
       {1, 42, 5, old_ns, now_ns - 100'000'000}, false},
      {"bytes not the whole file", settled, "hell", settled, false},
      {"larger than a small file", {1, 42, 9, old_ns, old_ns}, "123456789", {1, 42, 9, old_ns, old_ns}, false},
  };
  for (const Case& c : cases) {
    // Files up to 8 bytes are kept, within 64 bytes in all; "123456789" is nine bytes, over the
    // limit.
    TfrxSmallFiles files(/*max_file=*/8, /*budget=*/64);
    files.Keep("/root/a.txt", c.kept_under, c.bytes, now);
    const auto found = files.Find("/root/a.txt", c.asked);
    EXPECT_EQ(found != nullptr, c.found) << c.what;
    if (found) {
      EXPECT_EQ(*found, c.bytes) << c.what;
    }
    // An entry is never found under another path.
    EXPECT_EQ(files.Find("/root/b.txt", c.asked), nullptr) << c.what;
  }
}

TEST(SmallFiles, StayWithinTheirBudget) {
  const auto now = std::chrono::system_clock::now();
  const int64_t old_ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count() - 10'000'000'000;
  // The budget of 16 fits two 8-byte files; a third would make 24, so the set is cleared before c
  // is kept.
  TfrxSmallFiles files(/*max_file=*/8, /*budget=*/16);
  const FileStamp a{1, 1, 8, old_ns, old_ns}, b{1, 2, 8, old_ns, old_ns}, c{1, 3, 8, old_ns, old_ns};
  files.Keep("/a", a, "aaaaaaaa", now);
  files.Keep("/b", b, "bbbbbbbb", now);
  ASSERT_NE(files.Find("/a", a), nullptr);
  files.Keep("/c", c, "cccccccc", now);  // over the budget: the set starts afresh
  EXPECT_EQ(files.Find("/a", a), nullptr);
  EXPECT_EQ(files.Find("/b", b), nullptr);
  ASSERT_NE(files.Find("/c", c), nullptr);
  EXPECT_EQ(*files.Find("/c", c), "cccccccc");
}

TEST_F(StaticFileTest, StampOfNamesRegularFilesOnly) {
  WriteWholeFile(root + "f.txt", "12345");
  const auto stamp = TfrxSmallFiles::StampOf(root + "f.txt");
  ASSERT_TRUE(stamp);
  EXPECT_EQ(stamp->size, 5);
  // StampOf must give the same stamp as opening the file does.
  EXPECT_EQ(*stamp, OpenedFile::Open(root + "f.txt").Stamp());
  EXPECT_FALSE(TfrxSmallFiles::StampOf(root + "folder"));
  EXPECT_FALSE(TfrxSmallFiles::StampOf(root + "missing"));
}

}  // namespace
}  // namespace rs
