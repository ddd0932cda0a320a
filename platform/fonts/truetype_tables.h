// Byte layouts of the TrueType / OpenType font file (the published OpenType specification,
// "sfnt" container) that the font reader and the subsetter share. All values are big-endian;
// offsets are from the start of the structure or table named.
//
//  Structure                 Layout
//  ------------------------  ---------------------------------------------------------------------
//  TTC header                0 'ttcf', 4 majorVersion u16 (1 or 2), 6 minorVersion u16, 8 numFonts
//                            u32, 12 tableDirectoryOffsets u32[numFonts] (from the file start)
//  Table directory           0 sfntVersion u32 (00010000 TrueType outlines, 'OTTO' CFF, 'true'),
//                            4 numTables u16, 6 searchRange u16, 8 entrySelector u16,
//                            10 rangeShift u16; 12 table records
//  Table record (16 bytes)   0 tag, 4 checksum, 8 offset (from the file start), 12 length
//  'head' (54 bytes)         8 checksumAdjustment u32, 12 magicNumber 5F0F3CF5, 18 unitsPerEm u16,
//                            36 xMin, yMin, xMax, yMax i16, 50 indexToLocFormat i16 (0 short, 1 long)
//  'maxp'                    0 version, 4 numGlyphs u16 (at least 6 bytes)
//  'hhea' (36 bytes)         34 numberOfHMetrics u16
//  'hmtx'                    longHorMetric[numberOfHMetrics] (advanceWidth u16, lsb i16), then
//                            lsb i16 for the remaining glyphs
//  'loca'                    numGlyphs + 1 offsets into 'glyf': u16 (offset / 2) or u32
//  'glyf' glyph              0 numberOfContours i16 (negative: composite), 2 xMin, yMin, xMax,
//                            yMax; simple glyphs then their contours, composites their components:
//                            flags u16, glyphIndex u16, arguments (2 or 4 bytes), a transform of
//                            0, 2, 4 or 8 bytes (flags below), repeated while MORE_COMPONENTS
//  'post'                    0 version (00030000: no glyph names), 4 italicAngle, 8
//                            underlinePosition, 10 underlineThickness, 12 isFixedPitch, 16 four
//                            memory hints u32; 32 bytes for version 3
//
// Checksums: the sum (modulo 2^32) of a table's big-endian 32-bit words, the last word padded with
// zero bytes; 'head' is summed with its checksumAdjustment as 0. checksumAdjustment is B1B0AFBA
// minus the sum of every word of the whole file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rs::ttf {

constexpr std::uint32_t Tag(char a, char b, char c, char d) {
  return (std::uint32_t(std::uint8_t(a)) << 24) | (std::uint32_t(std::uint8_t(b)) << 16) |
         (std::uint32_t(std::uint8_t(c)) << 8) | std::uint32_t(std::uint8_t(d));
}

// Versions at the start of a font file.
inline constexpr std::uint32_t kTrueTypeVersion = 0x00010000;
inline constexpr std::uint32_t kAppleTrueTypeVersion = Tag('t', 'r', 'u', 'e');
inline constexpr std::uint32_t kCffVersion = Tag('O', 'T', 'T', 'O');
inline constexpr std::uint32_t kCollectionTag = Tag('t', 't', 'c', 'f');

// Tables.
inline constexpr std::uint32_t kHead = Tag('h', 'e', 'a', 'd');
inline constexpr std::uint32_t kHhea = Tag('h', 'h', 'e', 'a');
inline constexpr std::uint32_t kMaxp = Tag('m', 'a', 'x', 'p');
inline constexpr std::uint32_t kHmtx = Tag('h', 'm', 't', 'x');
inline constexpr std::uint32_t kLoca = Tag('l', 'o', 'c', 'a');
inline constexpr std::uint32_t kGlyf = Tag('g', 'l', 'y', 'f');
inline constexpr std::uint32_t kCvt = Tag('c', 'v', 't', ' ');
inline constexpr std::uint32_t kFpgm = Tag('f', 'p', 'g', 'm');
inline constexpr std::uint32_t kPrep = Tag('p', 'r', 'e', 'p');
inline constexpr std::uint32_t kGasp = Tag('g', 'a', 's', 'p');
inline constexpr std::uint32_t kOs2 = Tag('O', 'S', '/', '2');
inline constexpr std::uint32_t kName = Tag('n', 'a', 'm', 'e');
inline constexpr std::uint32_t kPost = Tag('p', 'o', 's', 't');

// TTC header.
namespace ttc {
inline constexpr std::size_t kMajorVersion = 4;
inline constexpr std::size_t kNumFonts = 8;
inline constexpr std::size_t kOffsets = 12;
inline constexpr std::size_t kHeaderSize = 12;  // without the offsets
}  // namespace ttc

// Table directory.
namespace directory {
inline constexpr std::size_t kSfntVersion = 0;
inline constexpr std::size_t kNumTables = 4;
inline constexpr std::size_t kSearchRange = 6;
inline constexpr std::size_t kEntrySelector = 8;
inline constexpr std::size_t kRangeShift = 10;
inline constexpr std::size_t kHeaderSize = 12;
inline constexpr std::size_t kRecordSize = 16;
inline constexpr std::size_t kRecordTag = 0;
inline constexpr std::size_t kRecordChecksum = 4;
inline constexpr std::size_t kRecordOffset = 8;
inline constexpr std::size_t kRecordLength = 12;
static_assert(kHeaderSize == kRangeShift + 2, "directory header ends after rangeShift");
static_assert(kRecordSize == kRecordLength + 4, "table record ends after its length");
}  // namespace directory

namespace head {
inline constexpr std::size_t kChecksumAdjustment = 8;
inline constexpr std::size_t kMagicNumber = 12;
inline constexpr std::size_t kUnitsPerEm = 18;
inline constexpr std::size_t kXMin = 36;
inline constexpr std::size_t kIndexToLocFormat = 50;
inline constexpr std::size_t kSize = 54;
inline constexpr std::uint32_t kMagic = 0x5F0F3CF5;
inline constexpr std::uint32_t kChecksumBase = 0xB1B0AFBA;
static_assert(kSize == kIndexToLocFormat + 4, "glyphDataFormat follows indexToLocFormat and ends the table");
}  // namespace head

namespace maxp {
inline constexpr std::size_t kNumGlyphs = 4;
inline constexpr std::size_t kMinSize = 6;
static_assert(kMinSize == kNumGlyphs + 2, "version 0.5 ends after numGlyphs");
}  // namespace maxp

namespace hhea {
inline constexpr std::size_t kNumberOfHMetrics = 34;
inline constexpr std::size_t kSize = 36;
static_assert(kSize == kNumberOfHMetrics + 2, "numberOfHMetrics ends the table");
}  // namespace hhea

namespace hmtx {
inline constexpr std::size_t kLongMetricSize = 4;  // advanceWidth u16, lsb i16
inline constexpr std::size_t kLsbSize = 2;
}  // namespace hmtx

namespace glyf {
inline constexpr std::size_t kNumberOfContours = 0;
inline constexpr std::size_t kHeaderSize = 10;
// Component flags of composite glyphs.
inline constexpr std::uint16_t kArg1And2AreWords = 0x0001;
inline constexpr std::uint16_t kWeHaveAScale = 0x0008;
inline constexpr std::uint16_t kMoreComponents = 0x0020;
inline constexpr std::uint16_t kWeHaveAnXAndYScale = 0x0040;
inline constexpr std::uint16_t kWeHaveATwoByTwo = 0x0080;
inline constexpr std::size_t kComponentHeaderSize = 4;  // flags, glyphIndex
}  // namespace glyf

namespace post {
inline constexpr std::uint32_t kVersion3 = 0x00030000;
inline constexpr std::size_t kVersion3Size = 32;
}  // namespace post

}  // namespace rs::ttf
