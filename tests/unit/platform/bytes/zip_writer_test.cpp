/*
 * Tests the ZIP writer against the archive format and against other readers. Archive builds an
 * archive from sample parts, adding some in one call and others through Begin, Write and End in
 * pieces of a chosen size. CentralDirectory then parses the end record and the central directory
 * without using the writer, and each listed entry is checked against its local header and its
 * data. Other tests require the same bytes whatever the piece size, an empty archive made of the
 * end record alone, ZipError on misuse, on limits and on a failing stream, and that Python's
 * zipfile and Info-ZIP's tools accept a written archive.
 */
#include "platform/bytes/zip_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <random>
#include <sstream>

#include "platform/bytes/byte_order.h"
#include "platform/bytes/deflate_stage.h"
#include "platform/file_system.h"

namespace rs {
namespace {

std::string Noise(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string data;
  while (data.size() < size) data += static_cast<char>(random());
  return data;
}

std::string Repeating(size_t size) {
  std::string data;
  while (data.size() < size) data += "<table:table-row><table:table-cell office:value=\"12.5\"/></table:table-row>";
  // The last repetition is cut by substr so the result has exactly the requested size.
  return data.substr(0, size);
}

struct Part {
  std::string name;
  std::string data;
  ZipMethod method;
  bool in_pieces;
};

// The parts of a typical package: a short stored first entry, text that compresses, bytes that
// do not, an entry written in pieces, and a name outside ASCII.
std::vector<Part> SampleParts() {
  // The tests expect small data that is asked to be deflated to be stored only when it is added
  // whole through Add, not when it is written in pieces.
  return {
      {"mimetype", "application/vnd.oasis.opendocument.spreadsheet", ZipMethod::kStored, false},
      {"content.xml", Repeating(300000), ZipMethod::kDeflated, true},
      {"Pictures/Pic0.png", Noise(5000, 1), ZipMethod::kStored, false},
      {"styles.xml", Repeating(2000), ZipMethod::kDeflated, false},
      {"noise.bin", Noise(70000, 2), ZipMethod::kDeflated, true},
      {"Bilder/Übersicht.txt", "Umsätze 2024\n", ZipMethod::kDeflated, false},
      {"empty", "", ZipMethod::kDeflated, true},
  };
}

std::string Archive(const std::vector<Part>& parts, size_t piece = 4096) {
  std::ostringstream out;
  ZipWriter zip(out);
  for (const Part& p : parts) {
    if (!p.in_pieces) {
      zip.Add(p.name, p.data, p.method);
      continue;
    }
    zip.Begin(p.name, p.method);
    // With a piece larger than the data the loop makes one Write; for "empty" it makes none, so
    // End must close an entry that received no bytes.
    for (size_t at = 0; at < p.data.size(); at += piece) zip.Write(std::string_view(p.data).substr(at, piece));
    zip.End();
  }
  zip.Finish();
  return out.str();
}

// What the central directory says of each entry, read independently of the writer.
struct Listed {
  std::string name;
  uint16_t flags, method, time, date;
  uint32_t crc, compressed, uncompressed, offset;
};

std::vector<Listed> CentralDirectory(const std::string& zip) {
  // rfind finds the last end-of-central-directory signature; without a comment that record is 22
  // bytes, so it must end the file.
  const size_t end = zip.rfind(std::string("PK\x05\x06", 4));
  EXPECT_NE(end, std::string::npos);
  EXPECT_EQ(end + 22, zip.size());  // no archive comment
  const uint16_t count = GetU16(zip, end + 10);
  // The count of entries on this disk must equal the total count, as for a single-disk archive.
  EXPECT_EQ(GetU16(zip, end + 8), count);
  size_t at = GetU32(zip, end + 16);
  // The directory's offset plus its size must land exactly on the end record, so nothing lies
  // between them.
  EXPECT_EQ(at + GetU32(zip, end + 12), end);
  std::vector<Listed> listed;
  for (uint16_t i = 0; i < count; ++i) {
    EXPECT_EQ(GetU32(zip, at), 0x02014B50u);
    Listed l;
    l.flags = GetU16(zip, at + 8);
    l.method = GetU16(zip, at + 10);
    l.time = GetU16(zip, at + 12);
    l.date = GetU16(zip, at + 14);
    l.crc = GetU32(zip, at + 16);
    l.compressed = GetU32(zip, at + 20);
    l.uncompressed = GetU32(zip, at + 24);
    const uint16_t name_length = GetU16(zip, at + 28);
    l.offset = GetU32(zip, at + 42);
    l.name = zip.substr(at + 46, name_length);
    listed.push_back(l);
    // Each central header is 46 fixed bytes followed by the name, the extra field and the comment,
    // whose lengths sit at +28, +30 and +32.
    at += 46 + name_length + GetU16(zip, at + 30) + GetU16(zip, at + 32);
  }
  return listed;
}

struct Command {
  int status;
  std::string output;
};

Command RunShell(const std::string& command) {
  Command result{-1, {}};
  // stderr is merged into the output so the tools' error messages show up in failed expectations.
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) result.output.append(buffer, n);
  // pclose returns the command's wait status, so 0 means the command exited with 0; the status
  // stays -1 if popen failed.
  result.status = pclose(pipe);
  return result;
}

class TempFile {
 public:
  // The process id and a per-process counter keep names apart between concurrent test processes
  // and between files of one process.
  explicit TempFile(const std::string& bytes)
      : path_(std::filesystem::temp_directory_path() / ("rs_zip_" + std::to_string(::getpid()) + "_" +
                                                       std::to_string(counter_++) + ".zip")) {
    EXPECT_TRUE(WriteWholeFile(path_, bytes));
  }
  ~TempFile() { std::filesystem::remove(path_); }
  const std::string& path() const { return path_; }

 private:
  static inline int counter_ = 0;
  std::string path_;
};

TEST(ZipWriter, DirectoryAndLocalHeadersDescribeEveryEntry) {
  const std::vector<Part> parts = SampleParts();
  const std::string zip = Archive(parts);
  const std::vector<Listed> listed = CentralDirectory(zip);
  ASSERT_EQ(listed.size(), parts.size());
  for (size_t i = 0; i < parts.size(); ++i) {
    const Part& p = parts[i];
    const Listed& l = listed[i];
    SCOPED_TRACE(p.name);
    EXPECT_EQ(l.name, p.name);
    EXPECT_EQ(l.crc, Crc32(p.data));
    EXPECT_EQ(l.uncompressed, p.data.size());
    EXPECT_EQ(l.time, kZipFixedDosTime);
    EXPECT_EQ(l.date, kZipFixedDosDate);
    // Bit 11 marks a UTF-8 name; only the name containing "Ü" needs it, so ASCII names must leave
    // the flags at zero.
    EXPECT_EQ(l.flags, p.name == "Bilder/Übersicht.txt" ? 1 << 11 : 0);
    // Small data is stored whatever was asked: deflate would make it larger.
    const bool stored = p.method == ZipMethod::kStored || (!p.in_pieces && p.data.size() <= 128);
    // For example "Bilder/Übersicht.txt" asks for deflate but is added whole with under 128 bytes,
    // so it must be method 0. "empty" is written in pieces, so it stays method 8 with no bytes.
    EXPECT_EQ(l.method, stored ? 0 : 8);
    // The local header repeats the directory's fields (no data descriptor), then the data.
    ASSERT_EQ(GetU32(zip, l.offset), 0x04034B50u);
    EXPECT_EQ(GetU16(zip, l.offset + 6), l.flags);
    EXPECT_EQ(GetU32(zip, l.offset + 14), l.crc);
    // Even for entries written in pieces, the local header must already hold the final sizes and
    // CRC.
    EXPECT_EQ(GetU32(zip, l.offset + 18), l.compressed);
    EXPECT_EQ(GetU32(zip, l.offset + 22), l.uncompressed);
    EXPECT_EQ(GetU16(zip, l.offset + 28), 0);  // no extra field
    EXPECT_EQ(zip.substr(l.offset + 30, l.name.size()), p.name);
    const std::string data = zip.substr(l.offset + 30 + l.name.size(), l.compressed);
    // Deflated entries hold a raw deflate stream, with no zlib or gzip framing.
    EXPECT_EQ(stored ? data : Inflate(data, DeflateFraming::kRaw), p.data);
  }
  // OpenDocument readers recognise a package by its first bytes: the stored "mimetype" entry
  // with its text at offset 38.
  EXPECT_EQ(zip.substr(30, 8), "mimetype");
  // 30 is the local header's fixed size, so the name starts at 30 and the stored text right after
  // the 8-byte name.
  EXPECT_EQ(zip.substr(38, parts[0].data.size()), parts[0].data);
}

TEST(ZipWriter, SameContentGivesTheSameBytesWhateverThePieces) {
  const std::vector<Part> parts = SampleParts();
  // A piece of 1 << 30 writes each pieced entry in a single Write call; a piece of 1 below writes
  // one byte per call.
  const std::string whole = Archive(parts, 1 << 30);
  EXPECT_EQ(Archive(parts, 1), Archive(parts, 1000));
  EXPECT_EQ(Archive(parts, 1000), whole);
  // Text compresses: the archive is far smaller than what it holds.
  EXPECT_LT(whole.size(), 300000u / 10 + 80000u);
}

TEST(ZipWriter, EmptyArchiveIsOnlyTheEndRecord) {
  std::ostringstream out;
  ZipWriter zip(out);
  zip.Finish();
  zip.Finish();  // once only
  // An end record for zero entries: the signature, then 18 zero bytes for counts, directory size
  // and offset, and comment length.
  EXPECT_EQ(out.str(), std::string("PK\x05\x06", 4) + std::string(18, '\0'));
}

TEST(ZipWriter, MisuseAndLimitsRaise) {
  // The last case adds 65536 entries, one more than the end record's 16-bit counts can hold, so it
  // must raise before the loop ends.
  const std::vector<std::pair<const char*, std::function<void(ZipWriter&)>>> cases = {
      {"same name twice", [](ZipWriter& z) { z.Add("a.xml", "1"); z.Add("a.xml", "2"); }},
      {"empty name", [](ZipWriter& z) { z.Add("", "1"); }},
      {"write without an entry", [](ZipWriter& z) { z.Write("x"); }},
      {"end without an entry", [](ZipWriter& z) { z.End(); }},
      {"add while one is open", [](ZipWriter& z) { z.Begin("a"); z.Add("b", "1"); }},
      {"begin while one is open", [](ZipWriter& z) { z.Begin("a"); z.Begin("b"); }},
      {"finish while one is open", [](ZipWriter& z) { z.Begin("a"); z.Finish(); }},
      {"add after finish", [](ZipWriter& z) { z.Finish(); z.Add("a", "1"); }},
      {"too many entries", [](ZipWriter& z) { for (int i = 0; i <= 0xFFFF; ++i) z.Add(std::to_string(i), ""); }},
  };
  for (const auto& [name, misuse] : cases) {
    SCOPED_TRACE(name);
    std::ostringstream out;
    ZipWriter zip(out);
    EXPECT_THROW(misuse(zip), ZipError);
  }
}

TEST(ZipWriter, FailingOutputRaises) {
  std::ostringstream out;
  // badbit is set before the writer is made, so the first Add must find the stream failing and
  // report it.
  out.setstate(std::ios::badbit);
  ZipWriter zip(out);
  EXPECT_THROW(zip.Add("a", "1"), ZipError);
}

// Readers other programs use: Python's zipfile, and Info-ZIP's unzip and zipinfo.
TEST(ZipWriter, OtherReadersOpenTheArchive) {
  const std::vector<Part> parts = SampleParts();
  const TempFile file(Archive(parts, 777));
  // testzip returns None only when every entry reads back with a matching CRC; each entry is then
  // printed with its method, size, CRC and time.
  const Command python = RunShell(
      "/usr/bin/python3 -c \"import sys, zipfile, zlib\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "assert z.testzip() is None\n"
      "for i in z.infolist():\n"
      "    d = z.read(i)\n"
      "    print(i.filename, i.compress_type, len(d), zlib.crc32(d), i.date_time)\n\" " +
      file.path());
  ASSERT_EQ(python.status, 0) << python.output;
  std::string expected;
  for (const Part& p : parts) {
    const bool stored = p.method == ZipMethod::kStored || (!p.in_pieces && p.data.size() <= 128);
    // The fixed DOS time and date must read back as the earliest moment a DOS timestamp can hold.
    expected += p.name + " " + (stored ? "0 " : "8 ") + std::to_string(p.data.size()) + " " +
                std::to_string(Crc32(p.data)) + " (1980, 1, 1, 0, 0, 0)\n";
  }
  EXPECT_EQ(python.output, expected);

  // The unzip checks are skipped where the tool is missing; the Python checks above have already
  // run.
  if (RunShell("command -v unzip").status != 0) GTEST_SKIP() << "unzip is not installed";
  const Command test = RunShell("unzip -t " + file.path());
  EXPECT_EQ(test.status, 0) << test.output;
  EXPECT_NE(test.output.find("No errors detected"), std::string::npos) << test.output;
  const Command info = RunShell("zipinfo -1 " + file.path());
  EXPECT_EQ(info.status, 0) << info.output;
  // zipinfo -1 lists names in archive order, so the first line must be "mimetype".
  EXPECT_EQ(info.output.substr(0, info.output.find('\n')), "mimetype");
}

}  // namespace
}  // namespace rs
