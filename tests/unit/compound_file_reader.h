// Reads a compound document back by the format's rules, for tests of files the writers make.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/bytes/byte_order.h"
#include "platform/bytes/compound_file_layout.h"
#include "platform/fonts/utf8.h"

namespace rs::test {

using namespace rs::cfb;

// Reads a compound document back by the format's rules: the FAT from the header's DIFAT entries
// and the DIFAT chain, the directory, and every stream through its FAT or mini FAT chain.
class CompoundFileReader {
 public:
  // Parses everything up front, in the order the steps need: the whole FAT must exist before Chain
  // can follow the directory and mini FAT chains, and the directory must be read before entry 0,
  // the root, gives the start of the mini stream. Format checks use EXPECT, so a malformed file
  // records a test failure and reading still goes on, while a sector id past the FAT throws from
  // at().
  explicit CompoundFileReader(std::string bytes) : b_(std::move(bytes)) {
    EXPECT_EQ(b_.size() % kSectorSize, 0u);
    EXPECT_EQ(b_.substr(0, 8), std::string(reinterpret_cast<const char*>(kSignature), 8));
    const std::uint32_t fat_sectors = GetU32(b_, kHdrFatSectors);
    // The header holds the first FAT sector ids; the header's FAT sector count stops the loop, so
    // unused header slots are not taken for FAT sectors.
    std::vector<std::uint32_t> fat_ids;
    for (std::uint32_t i = 0; i < kHeaderDifatEntries && fat_ids.size() < fat_sectors; ++i)
      fat_ids.push_back(GetU32(b_, kHdrDifat + 4 * i));
    // The remaining ids come from a chain of DIFAT sectors: each holds kDifatIdsPerSector ids and,
    // in the slot after them, the id of the next DIFAT sector, until kEndOfChain.
    for (std::uint32_t d = GetU32(b_, kHdrFirstDifatSector); d != kEndOfChain;) {
      for (std::uint32_t k = 0; k < kDifatIdsPerSector && fat_ids.size() < fat_sectors; ++k)
        fat_ids.push_back(GetU32(b_, Offset(d) + 4 * k));
      d = GetU32(b_, Offset(d) + 4 * kDifatIdsPerSector);
    }
    // Appending the FAT sectors in DIFAT order makes fat_[s] the sector that follows s, which
    // Chain relies on.
    for (std::uint32_t s : fat_ids)
      for (std::uint32_t k = 0; k < kIdsPerSector; ++k) fat_.push_back(GetU32(b_, Offset(s) + 4 * k));
    for (std::uint32_t s : fat_ids) EXPECT_EQ(fat_.at(s), kFatSector);
    const std::string dir = Chain(GetU32(b_, kHdrFirstDirectorySector));
    for (size_t at = 0; at + kDirEntrySize <= dir.size(); at += kDirEntrySize) entries_.push_back(dir.substr(at, kDirEntrySize));
    const std::string mini_fat = Chain(GetU32(b_, kHdrFirstMiniFatSector));
    for (size_t at = 0; at + 4 <= mini_fat.size(); at += 4) mini_fat_.push_back(GetU32(mini_fat, at));
    // The root entry's start sector begins the mini stream in the regular FAT, so the mini stream
    // is read like any other chain.
    mini_stream_ = Chain(GetU32(entries_.at(0), kDirStartSector));
  }

  // Gives each stream entry's bytes by name, skipping the root and every non-stream entry; with
  // two entries of one name the later one wins. A stream of at least kMiniStreamCutoff bytes is
  // read from regular sectors, a smaller one from the mini stream through the mini FAT.
  std::map<std::string, std::string> Streams() const {
    std::map<std::string, std::string> out;
    for (size_t i = 1; i < entries_.size(); ++i) {
      const std::string& e = entries_[i];
      if (e[kDirObjectType] != kStream) continue;
      const std::uint64_t size = GetU64(e, kDirStreamSize);
      const std::uint32_t start = GetU32(e, kDirStartSector);
      std::string data;
      if (size >= kMiniStreamCutoff) {
        data = Chain(start);
      } else {
        // Stops at the end of the chain or once enough bytes are gathered; mini sector s starts at
        // s × kMiniSectorSize within the mini stream.
        for (std::uint32_t s = start; s != kEndOfChain && data.size() < size; s = mini_fat_.at(s))
          data += mini_stream_.substr(std::size_t{s} * kMiniSectorSize, kMiniSectorSize);
      }
      data.resize(size);
      out[Name(i)] = data;
    }
    return out;
  }

  // The length field counts bytes including the terminating UTF-16 null, and stopping two bytes
  // short leaves it out: for "Ab" the length is 6, so k takes 0 and 2, and at 4 the test 4 + 2 < 6
  // fails.
  std::string Name(size_t i) const {
    const std::uint16_t length = GetU16(entries_[i], kDirNameLength);
    std::u16string name;
    for (std::uint16_t k = 0; k + 2 < length; k += 2) name += static_cast<char16_t>(GetU16(entries_[i], k));
    return Utf16ToUtf8(name);
  }

  const std::vector<std::string>& Entries() const { return entries_; }

 private:
  // Sector 0 starts right after the header, which fills the first kSectorSize bytes.
  size_t Offset(std::uint32_t sector) const { return (std::size_t{sector} + 1) * kSectorSize; }
  std::string Chain(std::uint32_t start) const {
    std::string out;
    size_t guard = 0;
    // More steps than the FAT has entries can only mean a cycle, so the guard throws instead of
    // looping forever.
    for (std::uint32_t s = start; s != kEndOfChain; s = fat_.at(s)) {
      out += b_.substr(Offset(s), kSectorSize);
      if (++guard > fat_.size()) throw std::runtime_error("FAT chain loops");
    }
    return out;
  }
  std::string b_;
  std::vector<std::uint32_t> fat_, mini_fat_;
  std::vector<std::string> entries_;
  std::string mini_stream_;
};

}  // namespace rs::test
