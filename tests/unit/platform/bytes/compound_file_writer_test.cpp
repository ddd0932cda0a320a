/*
 * Tests CompoundFileWriter: streams are added with AddStream, serialized with ToBytes or Write,
 * and read back. Header fields are checked at the layout's offsets with GetU16 and GetU32.
 * Test::CompoundFileReader checks stream contents and the directory's red-black tree, and when
 * Python's olefile is installed it reads a written file too. Invalid names, duplicate names and a
 * stream whose producer writes fewer bytes than it declares must throw.
 */
#include "platform/bytes/compound_file_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <stdexcept>

#include "platform/bytes/byte_order.h"
#include "platform/bytes/compound_file_layout.h"
#include "platform/fonts/utf8.h"
#include "compound_file_reader.h"
#include "reader_check.h"

namespace rs {
namespace {

using namespace cfb;

// Deterministic content that differs by position and by seed, so a sector placed or chained
// wrongly shows up as a content mismatch.
std::string Pattern(size_t size, char seed) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>(seed + i * 7 + i / 251);
  return s;
}

TEST(CompoundFileWriter, StreamsOfEverySizeReadBack) {
  // Empty, mini-stream sizes on and off a 64-byte boundary, the cutoff itself, sector sizes,
  // and a stream that needs more FAT sectors than the header lists (DIFAT sectors).
  const std::vector<size_t> sizes = {0, 1, 64, 65, 4095, 4096, 4097, 512 * 3, 70000, 9 * 1024 * 1024};
  CompoundFileWriter writer;
  std::map<std::string, std::string> expected;
  for (size_t i = 0; i < sizes.size(); ++i) {
    const std::string name = "Stream" + std::to_string(i);
    // Each stream has its own seed, so two streams swapped in the file also fail the comparison.
    expected[name] = Pattern(sizes[i], static_cast<char>('a' + i));
    writer.AddStream(name, expected[name]);
  }
  const std::string bytes = writer.ToBytes();
  EXPECT_GT(GetU32(bytes, kHdrDifatSectors), 0u) << "the 9 MiB stream needs DIFAT sectors";
  EXPECT_EQ(GetU16(bytes, kHdrMajorVersion), 3);
  // A sector shift of 9 means 512-byte sectors.
  EXPECT_EQ(GetU16(bytes, kHdrSectorShift), 9);
  EXPECT_EQ(GetU32(bytes, kHdrMiniStreamCutoff), 4096u);
  test::CompoundFileReader reader(bytes);
  // Compares the whole name-to-content map, so a stream that is missing, extra or truncated fails
  // here.
  EXPECT_EQ(reader.Streams(), expected);
}

TEST(CompoundFileWriter, SmallDocumentHasNoDifatAndAValidTree) {
  CompoundFileWriter writer;
  // Names chosen so that name length, not alphabet, decides the order.
  const std::vector<std::string> names = {"Workbook", "\x05SummaryInformation", "\x05" "DocumentSummaryInformation",
                                          "A", "zz", "Ccc", "bbbbbbbbbb", "Q"};
  for (const std::string& n : names) writer.AddStream(n, "x");
  const std::string bytes = writer.ToBytes();
  // With no DIFAT sectors, the chain of them is empty.
  EXPECT_EQ(GetU32(bytes, kHdrFirstDifatSector), kEndOfChain);
  test::CompoundFileReader reader(bytes);
  const auto& entries = reader.Entries();
  // The root entry comes first, followed by at least one entry per stream.
  ASSERT_GE(entries.size(), names.size() + 1);
  // Walk the tree from the root's child: in-order visits names in the format's order, no red
  // node has a red child, and every path has the same number of black nodes.
  std::vector<std::string> in_order;
  int black_height = -1;
  // Carries the number of black nodes above the current node. The first empty link reached records
  // the black height, and every later one must match it.
  std::function<void(std::uint32_t, int, bool)> walk = [&](std::uint32_t id, int blacks, bool parent_red) {
    if (id == kNoStream) {
      if (black_height < 0) black_height = blacks;
      EXPECT_EQ(blacks, black_height);
      return;
    }
    const std::string& e = entries.at(id);
    const bool red = e[kDirColour] == kRed;
    EXPECT_FALSE(red && parent_red);
    // A black node adds one to the count for both of its subtrees; a red node adds nothing.
    walk(GetU32(e, kDirLeftSibling), blacks + (red ? 0 : 1), red);
    in_order.push_back(reader.Name(id));
    walk(GetU32(e, kDirRightSibling), blacks + (red ? 0 : 1), red);
  };
  // The tree hangs from the root entry's child, and its top is treated as having a black parent.
  walk(GetU32(entries[0], kDirChild), 0, false);
  ASSERT_EQ(in_order.size(), names.size());
  for (size_t i = 1; i < in_order.size(); ++i) {
    // In the format's order, a shorter UTF-16 name comes first, and names of equal length compare
    // by code unit.
    const std::u16string a = Utf8ToUtf16(in_order[i - 1]), b = Utf8ToUtf16(in_order[i]);
    EXPECT_TRUE(a.size() < b.size() || (a.size() == b.size() && a < b)) << in_order[i - 1] << " before " << in_order[i];
  }
}

TEST(CompoundFileWriter, RefusesBadNamesAndWrongSizes) {
  CompoundFileWriter writer;
  EXPECT_THROW(writer.AddStream("", "x"), std::invalid_argument);
  // 32 characters is one more than the writer accepts.
  EXPECT_THROW(writer.AddStream(std::string(32, 'n'), "x"), std::invalid_argument);
  EXPECT_THROW(writer.AddStream("a/b", "x"), std::invalid_argument);
  writer.AddStream("Book", "x");
  EXPECT_THROW(writer.AddStream("BOOK", "y"), std::invalid_argument) << "names are unique without letter case";
  CompoundFileWriter liar;
  // The stream declares 5000 bytes, but its producer sends only nine, and ToBytes must throw on
  // the mismatch.
  liar.AddStream("Short", 5000, [](const CompoundFileWriter::ChunkSink& sink) { sink("only this"); });
  EXPECT_THROW(liar.ToBytes(), std::logic_error);
}

TEST(CompoundFileWriter, OlefileReadsTheDocument) {
  CompoundFileWriter writer;
  writer.AddStream("Small", std::string("tiny"));
  writer.AddStream("Large", Pattern(100000, 'L'));
  const std::string path = (std::filesystem::temp_directory_path() / "rs-cfb-olefile.bin").string();
  {
    // The scope closes the file, so every byte is flushed before the script opens it.
    std::ofstream out(path, std::ios::binary);
    writer.Write(out);
  }
  const test::ReaderResult r = test::RunReaderScript(
      "olefile",
      "import sys, olefile\n"
      "ole = olefile.OleFileIO(sys.argv[1])\n"
      "print(sorted('/'.join(e) for e in ole.listdir()))\n"
      "print(ole.openstream('Small').read().decode(), len(ole.openstream('Large').read()))\n",
      {path});
  // The file is removed before the possible skip, so it is never left in the temp directory.
  std::filesystem::remove(path);
  if (!r.available) GTEST_SKIP() << "python3-olefile is not installed";
  EXPECT_EQ(r.status, 0) << r.output;
  // olefile must list both streams, read "tiny" from the mini stream and read all 100000 bytes of
  // the large stream.
  EXPECT_EQ(r.output, "['Large', 'Small']\ntiny 100000\n");
}

}  // namespace
}  // namespace rs
