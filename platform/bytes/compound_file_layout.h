// Byte layout of compound documents (the Compound File Binary Format, [MS-CFB], version 3 with
// 512-byte sectors): the header, directory entries and the special sector numbers. The writer
// (compound_file_writer.h) and the tests that read files back include this one header.
//
// All values are little-endian. A file is the 512-byte header followed by sectors of 512 bytes;
// sector n starts at byte (n + 1) × 512. Streams of at least kMiniStreamCutoff bytes live in
// chains of sectors listed in the file allocation table (FAT); smaller ones live in 64-byte mini
// sectors inside the mini stream (the root entry's own stream), chained through the mini FAT.
//
//  Header field (offset)         Value written
//  ---------------------------   ---------------------------------------------------------------
//  0  signature[8]               D0 CF 11 E0 A1 B1 1A E1
//  8  class id[16]               zero
//  24 minor version u16          0x003E
//  26 major version u16          3
//  28 byte order u16             0xFFFE
//  30 sector shift u16           9 (512-byte sectors)
//  32 mini sector shift u16      6 (64-byte mini sectors)
//  34 reserved[6]                zero
//  40 directory sectors u32      0 (always 0 in version 3)
//  44 FAT sectors u32            number of FAT sectors
//  48 first directory sector u32
//  52 transaction signature u32  0
//  56 mini stream cutoff u32     4096
//  60 first mini FAT sector u32  kEndOfChain when there is none
//  64 mini FAT sectors u32
//  68 first DIFAT sector u32     kEndOfChain when the 109 header entries suffice
//  72 DIFAT sectors u32
//  76 DIFAT[109] u32             the first 109 FAT sector numbers, kFreeSector after the last
//
//  Directory entry (offset)      128 bytes each, four per sector
//  ---------------------------   ---------------------------------------------------------------
//  0  name[32] UTF-16            zero-terminated, at most 31 characters
//  64 name length u16            bytes including the terminating zero (0 for an unused entry)
//  66 object type u8             0 unused, 1 storage, 2 stream, 5 root storage
//  67 colour u8                  0 red, 1 black (the siblings form a red-black tree)
//  68 left sibling u32           kNoStream when none
//  72 right sibling u32
//  76 child u32                  root of the tree of a storage's children
//  80 class id[16]               zero
//  96 state bits u32             zero
//  100 creation time u64         zero
//  108 modified time u64         zero
//  116 start sector u32          first sector (or mini sector) of the stream
//  120 stream size u64           high 32 bits zero in version 3
//
// Siblings are ordered by name length first, then by the upper-cased names compared code unit by
// code unit.
//
// A DIFAT sector holds 127 further FAT sector numbers and, last, the next DIFAT sector.
#pragma once

#include <cstdint>

namespace rs::cfb {

inline constexpr std::uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
inline constexpr std::uint16_t kMinorVersion = 0x003E;
inline constexpr std::uint16_t kMajorVersion = 3;
inline constexpr std::uint16_t kByteOrderMark = 0xFFFE;
inline constexpr std::uint16_t kSectorShift = 9;
inline constexpr std::uint16_t kMiniSectorShift = 6;
inline constexpr std::uint32_t kSectorSize = 1u << kSectorShift;
inline constexpr std::uint32_t kMiniSectorSize = 1u << kMiniSectorShift;
inline constexpr std::uint32_t kMiniStreamCutoff = 4096;
inline constexpr std::uint32_t kHeaderDifatEntries = 109;
inline constexpr std::uint32_t kDirEntrySize = 128;
inline constexpr std::uint32_t kDirEntriesPerSector = kSectorSize / kDirEntrySize;
inline constexpr std::uint32_t kIdsPerSector = kSectorSize / 4;          // FAT and mini FAT entries
inline constexpr std::uint32_t kDifatIdsPerSector = kIdsPerSector - 1;   // the last is the chain link
inline constexpr std::uint32_t kMaxNameChars = 31;

// Special sector numbers.
inline constexpr std::uint32_t kDifatSector = 0xFFFFFFFC;
inline constexpr std::uint32_t kFatSector = 0xFFFFFFFD;
inline constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
inline constexpr std::uint32_t kFreeSector = 0xFFFFFFFF;
inline constexpr std::uint32_t kNoStream = 0xFFFFFFFF;

// Header offsets.
enum HeaderOffset : std::uint32_t {
  kHdrSignature = 0,
  kHdrClassId = 8,
  kHdrMinorVersion = 24,
  kHdrMajorVersion = 26,
  kHdrByteOrder = 28,
  kHdrSectorShift = 30,
  kHdrMiniSectorShift = 32,
  kHdrReserved = 34,
  kHdrDirectorySectors = 40,
  kHdrFatSectors = 44,
  kHdrFirstDirectorySector = 48,
  kHdrTransactionSignature = 52,
  kHdrMiniStreamCutoff = 56,
  kHdrFirstMiniFatSector = 60,
  kHdrMiniFatSectors = 64,
  kHdrFirstDifatSector = 68,
  kHdrDifatSectors = 72,
  kHdrDifat = 76,
};
inline constexpr std::uint32_t kHeaderSize = kHdrDifat + kHeaderDifatEntries * 4;
static_assert(kHeaderSize == kSectorSize, "the version 3 header fills exactly one sector");

// Directory entry offsets.
enum DirEntryOffset : std::uint32_t {
  kDirName = 0,
  kDirNameLength = 64,
  kDirObjectType = 66,
  kDirColour = 67,
  kDirLeftSibling = 68,
  kDirRightSibling = 72,
  kDirChild = 76,
  kDirClassId = 80,
  kDirStateBits = 96,
  kDirCreationTime = 100,
  kDirModifiedTime = 108,
  kDirStartSector = 116,
  kDirStreamSize = 120,
};
static_assert(kDirStreamSize + 8 == kDirEntrySize, "a directory entry is 128 bytes");
static_assert(kDirName + (kMaxNameChars + 1) * 2 == kDirNameLength, "32 UTF-16 code units of name");

enum ObjectType : std::uint8_t { kUnused = 0, kStorage = 1, kStream = 2, kRootStorage = 5 };
enum Colour : std::uint8_t { kRed = 0, kBlack = 1 };

}  // namespace rs::cfb
