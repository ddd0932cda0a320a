/*
 * Parses one face of an sfnt font file held as a byte view. FaceCount checks the collection
 * header, and the constructor uses it to pick the face's table directory. ReadDirectory then turns
 * each table record into a bounds-checked view, and ReadMetrics derives the em size, glyph count,
 * metric count and the 'loca', 'glyf' and 'hmtx' views that GlyphData, Components and AdvanceWidth
 * read. Every view is a substring of the caller's bytes. Every fault raised carries the byte
 * offset where it was found.
 */
#include "platform/fonts/truetype_file.h"

#include <algorithm>

#include "platform/bytes/byte_order.h"
#include "platform/fonts/truetype_tables.h"

namespace rs {
namespace {

// Real fonts have a few dozen tables; a directory claiming thousands is damaged.
constexpr std::uint32_t kMaxTables = 1024;
// Upper bound on a collection's face count, so the offset array that FaceCount checks is at most
// 4096 * 4 = 16384 bytes.
constexpr std::uint32_t kMaxFaces = 4096;

// Throws unless `size` bytes at `at` fit. The second test is a subtraction, so at + size cannot
// overflow, and it runs only after the first test proves at <= bytes.size().
void Need(std::string_view bytes, std::size_t at, std::size_t size, const char* what) {
  if (at > bytes.size() || size > bytes.size() - at) throw TrueTypeError(std::string("truncated ") + what, at);
}

}  // namespace

// Spells the four bytes high byte first, and any byte outside printable ASCII shows as '?', so a
// damaged tag cannot put control bytes into an error message.
std::string TagText(std::uint32_t tag) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char c = static_cast<char>((tag >> shift) & 0xFF);
    text += (c >= 0x20 && c < 0x7F) ? c : '?';
  }
  return text;
}

std::uint32_t TrueTypeFile::Checksum(std::string_view bytes) {
  std::uint32_t sum = 0;
  std::size_t i = 0;
  // Worked example: bytes 01 02 03 04 05 sum to 0x01020304 plus the padded last word 0x05000000.
  for (; i + 4 <= bytes.size(); i += 4) sum += GetU32BE(bytes, i);
  if (i < bytes.size()) {
    std::uint32_t last = 0;
    // The trailing one to three bytes fill the word from its high end, and the missing low bytes
    // count as zero.
    for (std::size_t k = 0; k < 4; ++k) last = (last << 8) | (i + k < bytes.size() ? static_cast<unsigned char>(bytes[i + k]) : 0u);
    sum += last;
  }
  return sum;
}

int TrueTypeFile::FaceCount(std::string_view file) {
  Need(file, 0, 4, "font file");
  // Any file whose first word is not the collection tag is taken as a single font, and its
  // directory is checked later by ReadDirectory.
  if (GetU32BE(file, 0) != ttf::kCollectionTag) return 1;
  Need(file, 0, ttf::ttc::kHeaderSize, "collection header");
  const std::uint16_t major = GetU16BE(file, ttf::ttc::kMajorVersion);
  if (major != 1 && major != 2) throw TrueTypeError("unknown font collection version", ttf::ttc::kMajorVersion);
  const std::uint32_t count = GetU32BE(file, ttf::ttc::kNumFonts);
  if (count == 0 || count > kMaxFaces) throw TrueTypeError("bad number of faces in the collection", ttf::ttc::kNumFonts);
  // Every face's directory offset must lie in the file before the count is returned, so the
  // constructor can read its entry without a further check.
  Need(file, ttf::ttc::kOffsets, std::size_t{count} * 4, "collection header");
  return static_cast<int>(count);
}

TrueTypeFile::TrueTypeFile(std::string_view file, int face_index) : file_(file) {
  const int faces = FaceCount(file);
  if (face_index < 0 || face_index >= faces) throw TrueTypeError("no face " + std::to_string(face_index) + " in the font file", 0);
  std::size_t directory = 0;
  // A single font's directory starts at byte 0. A collection's starts where the face's offset
  // entry points, and an offset past the end is caught by the Need in ReadDirectory.
  if (GetU32BE(file, 0) == ttf::kCollectionTag) directory = GetU32BE(file, ttf::ttc::kOffsets + 4 * static_cast<std::size_t>(face_index));
  ReadDirectory(directory);
  ReadMetrics();
}

void TrueTypeFile::ReadDirectory(std::size_t at) {
  namespace d = ttf::directory;
  Need(file_, at, d::kHeaderSize, "table directory");
  sfnt_version_ = GetU32BE(file_, at + d::kSfntVersion);
  if (sfnt_version_ != ttf::kTrueTypeVersion && sfnt_version_ != ttf::kAppleTrueTypeVersion &&
      sfnt_version_ != ttf::kCffVersion)
    throw TrueTypeError("not a TrueType or OpenType font", at);
  const std::uint32_t count = GetU16BE(file_, at + d::kNumTables);
  // numTables is 16-bit, so it can claim up to 65535 records. Counts above kMaxTables are refused
  // before the record area is checked or read.
  if (count > kMaxTables) throw TrueTypeError("too many tables", at + d::kNumTables);
  Need(file_, at + d::kHeaderSize, std::size_t{count} * d::kRecordSize, "table directory");
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t record = at + d::kHeaderSize + i * d::kRecordSize;
    TrueTypeTable table;
    table.tag = GetU32BE(file_, record + d::kRecordTag);
    table.checksum = GetU32BE(file_, record + d::kRecordChecksum);
    table.offset = GetU32BE(file_, record + d::kRecordOffset);
    const std::uint32_t length = GetU32BE(file_, record + d::kRecordLength);
    // Written in the same overflow-safe form as Need. A zero-length table at the very end of the
    // file passes.
    if (table.offset > file_.size() || length > file_.size() - table.offset)
      throw TrueTypeError("table " + TagText(table.tag) + " lies outside the file", record);
    table.data = file_.substr(table.offset, length);
    tables_.push_back(table);
  }
}

// Linear scan. If a tag appears twice, the first record wins.
const TrueTypeTable* TrueTypeFile::Find(std::uint32_t tag) const {
  for (const TrueTypeTable& t : tables_)
    if (t.tag == tag) return &t;
  return nullptr;
}

// An 'OTTO' face counts as CFF even when it also carries a 'glyf' table.
bool TrueTypeFile::HasTrueTypeOutlines() const { return sfnt_version_ != ttf::kCffVersion && Find(ttf::kGlyf) != nullptr; }

void TrueTypeFile::ReadMetrics() {
  const TrueTypeTable* head = Find(ttf::kHead);
  const TrueTypeTable* maxp = Find(ttf::kMaxp);
  if (!head || head->data.size() < ttf::head::kSize) throw TrueTypeError("no valid 'head' table", head ? head->offset : 0);
  if (!maxp || maxp->data.size() < ttf::maxp::kMinSize) throw TrueTypeError("no valid 'maxp' table", maxp ? maxp->offset : 0);
  units_per_em_ = GetU16BE(head->data, ttf::head::kUnitsPerEm);
  if (units_per_em_ == 0) units_per_em_ = 1000;
  const std::int16_t loca_format = GetI16BE(head->data, ttf::head::kIndexToLocFormat);
  glyph_count_ = GetU16BE(maxp->data, ttf::maxp::kNumGlyphs);
  // metric_count_ stays 0 when 'hhea' is missing or shorter than 36 bytes.
  if (const TrueTypeTable* hhea = Find(ttf::kHhea); hhea && hhea->data.size() >= ttf::hhea::kSize) {
    metric_count_ = GetU16BE(hhea->data, ttf::hhea::kNumberOfHMetrics);
  }
  if (const TrueTypeTable* hmtx = Find(ttf::kHmtx)) {
    hmtx_ = hmtx->data;
    // The count is clamped to the long metrics 'hmtx' really holds. For example, 'hhea' claiming
    // 300 metrics with an 800-byte 'hmtx' gives 200.
    metric_count_ = static_cast<int>(std::min<std::size_t>(metric_count_, hmtx_.size() / ttf::hmtx::kLongMetricSize));
  } else {
    metric_count_ = 0;
  }
  // CFF faces stop here with loca_ empty, so GlyphData returns an empty view for every glyph.
  if (!HasTrueTypeOutlines()) return;
  if (loca_format != 0 && loca_format != 1)
    throw TrueTypeError("unknown 'loca' format " + std::to_string(loca_format), head->offset + ttf::head::kIndexToLocFormat);
  long_loca_ = loca_format == 1;
  const TrueTypeTable* loca = Find(ttf::kLoca);
  if (!loca) throw TrueTypeError("no 'loca' table", 0);
  loca_ = loca->data;
  // Never null here, because HasTrueTypeOutlines has just required 'glyf'.
  glyf_ = Find(ttf::kGlyf)->data;
  const std::size_t entry = long_loca_ ? 4 : 2;
  // A 'loca' shorter than the glyph count says holds only the glyphs it has room for.
  const std::size_t room = loca_.size() / entry;
  // For example, a short 'loca' of 10 bytes holds 5 entries, so at most 4 glyphs. This keeps
  // LocaOffset(glyph + 1) inside 'loca' for every glyph below glyph_count_.
  if (room < static_cast<std::size_t>(glyph_count_) + 1) glyph_count_ = room == 0 ? 0 : static_cast<int>(room - 1);
}

std::size_t TrueTypeFile::LocaOffset(std::uint32_t index) const {
  // The short form stores offset / 2, hence the doubling.
  return long_loca_ ? GetU32BE(loca_, 4 * std::size_t{index}) : std::size_t{GetU16BE(loca_, 2 * std::size_t{index})} * 2;
}

std::string_view TrueTypeFile::GlyphData(std::uint32_t glyph) const {
  if (glyph >= static_cast<std::uint32_t>(glyph_count_) || loca_.empty()) return {};
  const std::size_t begin = LocaOffset(glyph), end = LocaOffset(glyph + 1);
  // Equal offsets mark a blank glyph. A reversed range, or one reaching past 'glyf', also reads as
  // empty.
  if (begin >= end || end > glyf_.size()) return {};
  return glyf_.substr(begin, end - begin);
}

std::vector<std::uint32_t> TrueTypeFile::Components(std::uint32_t glyph) const {
  namespace g = ttf::glyf;
  std::vector<std::uint32_t> parts;
  const std::string_view data = GlyphData(glyph);
  // Glyphs with a contour count of zero or more are simple, and data shorter than the glyph header
  // holds no components.
  if (data.size() < g::kHeaderSize || GetI16BE(data, g::kNumberOfContours) >= 0) return parts;
  std::size_t at = g::kHeaderSize;
  for (;;) {
    // A component header cut off by the end of the glyph data ends the list quietly.
    if (at + g::kComponentHeaderSize > data.size()) break;
    const std::uint16_t flags = GetU16BE(data, at);
    const std::uint16_t index = GetU16BE(data, at + 2);
    // An out-of-range index is skipped, but reading goes on to the next component.
    if (index < glyph_count_) parts.push_back(index);
    // Skips the arguments and the transform. For example, flags 0x0009 (word arguments plus one
    // scale) advance 4 + 4 + 2 = 10 bytes.
    at += g::kComponentHeaderSize + ((flags & g::kArg1And2AreWords) ? 4 : 2);
    if (flags & g::kWeHaveAScale) at += 2;
    else if (flags & g::kWeHaveAnXAndYScale) at += 4;
    else if (flags & g::kWeHaveATwoByTwo) at += 8;
    if (!(flags & g::kMoreComponents)) break;
  }
  return parts;
}

int TrueTypeFile::AdvanceWidth(std::uint32_t glyph) const {
  if (metric_count_ <= 0) return 0;
  // For example, with 3 long metrics, glyph 7 uses metric 2 and reads the advance at byte 8.
  const std::uint32_t metric = std::min<std::uint32_t>(glyph, static_cast<std::uint32_t>(metric_count_ - 1));
  return GetU16BE(hmtx_, ttf::hmtx::kLongMetricSize * std::size_t{metric});
}

std::vector<std::uint32_t> TrueTypeFile::ChecksumMismatches() const {
  std::vector<std::uint32_t> tags;
  for (const TrueTypeTable& t : tables_) {
    const std::uint32_t sum = Checksum(t.data);
    if (sum == t.checksum) continue;
    // 'head' is summed with its adjustment as 0; some fonts (collections among them) sum it as
    // stored, which is no damage either.
    if (t.tag == ttf::kHead && t.data.size() >= ttf::head::kChecksumAdjustment + 4 &&
        sum - GetU32BE(t.data, ttf::head::kChecksumAdjustment) == t.checksum)
      continue;
    tags.push_back(t.tag);
  }
  return tags;
}

}  // namespace rs
