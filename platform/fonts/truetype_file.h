// One face of a TrueType or OpenType font file, read from the file's bytes (a single font, or a
// face of a TrueType collection "ttcf"): its table directory, the glyph outlines' places and the
// horizontal metrics. Layouts in truetype_tables.h. Knows nothing of PDF.
//
// The bytes are untrusted: every offset and length is checked against the file, and a file that
// does not hold what it claims raises TrueTypeError with the byte offset at fault. Faults that
// leave the font usable are tolerated: a glyph whose outline lies outside 'glyf' reads as empty,
// checksum mismatches are listed (ChecksumMismatches) rather than raised.
//
// Thread safety: immutable after construction. The object views the bytes it was given, which
// must outlive it.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace rs {

class TrueTypeError : public std::runtime_error {
 public:
  TrueTypeError(const std::string& message, std::size_t offset)
      : std::runtime_error(message + " at byte " + std::to_string(offset)), offset_(offset) {}
  std::size_t Offset() const { return offset_; }

 private:
  std::size_t offset_;
};

struct TrueTypeTable {
  std::uint32_t tag = 0;
  std::uint32_t checksum = 0;  // as the directory states it
  std::size_t offset = 0;      // in the file
  std::string_view data;
};

class TrueTypeFile {
 public:
  // Face `face_index` of the file (0 for a single font). Throws TrueTypeError.
  TrueTypeFile(std::string_view file, int face_index);

  // Number of faces in a file: the collection's count, 1 for a single font. Throws TrueTypeError.
  static int FaceCount(std::string_view file);
  // Checksum of table bytes: the sum of big-endian 32-bit words, the last one padded with zeros.
  static std::uint32_t Checksum(std::string_view bytes);

  std::uint32_t SfntVersion() const { return sfnt_version_; }
  // True for glyph outlines in 'glyf' (TrueType); false for PostScript (CFF, "OTTO") outlines.
  bool HasTrueTypeOutlines() const;

  const std::vector<TrueTypeTable>& Tables() const { return tables_; }
  // Null when the face has no such table.
  const TrueTypeTable* Find(std::uint32_t tag) const;

  int GlyphCount() const { return glyph_count_; }
  int UnitsPerEm() const { return units_per_em_; }
  bool LongLoca() const { return long_loca_; }
  int HorizontalMetricCount() const { return metric_count_; }

  // The outline bytes of a glyph (empty for a blank glyph, an unknown index, or a range 'loca'
  // points outside 'glyf'). Only for faces with TrueType outlines.
  std::string_view GlyphData(std::uint32_t glyph) const;
  // The glyphs a composite glyph is built from (none for simple glyphs); indexes beyond the
  // face's glyphs are left out.
  std::vector<std::uint32_t> Components(std::uint32_t glyph) const;
  // Advance width in design units ('hmtx'; glyphs past the last long metric take its advance).
  int AdvanceWidth(std::uint32_t glyph) const;

  // Tags of the tables whose bytes do not sum to the checksum the directory states ('head'
  // summed with its checksum adjustment as 0, or as stored).
  std::vector<std::uint32_t> ChecksumMismatches() const;

 private:
  void ReadDirectory(std::size_t at);
  void ReadMetrics();
  std::size_t LocaOffset(std::uint32_t index) const;

  std::string_view file_;
  std::uint32_t sfnt_version_ = 0;
  std::vector<TrueTypeTable> tables_;
  int glyph_count_ = 0;
  int units_per_em_ = 1000;
  bool long_loca_ = false;
  int metric_count_ = 0;
  std::string_view loca_, glyf_, hmtx_;
};

// "glyf" from a tag, for messages.
std::string TagText(std::uint32_t tag);

}  // namespace rs
