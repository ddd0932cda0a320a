// TBiffUCS: a BIFF8 Unicode string with optional formatting runs, as the shared string table,
// FORMAT, FONT and BOUNDSHEET records hold it: character count (1 or 2 bytes), a flags byte
// (16-bit characters, runs present), the run count, the characters (8-bit when every character
// fits in a byte), then the runs (character position u16, font index u16).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rs::xls {

struct TBiffRun {
  std::uint16_t Pos = 0;   // first character the font applies to
  std::uint16_t Font = 0;  // font index
  friend bool operator==(const TBiffRun&, const TBiffRun&) = default;
};

class TBiffUCS {
 public:
  TBiffUCS() = default;
  // `len16`: the character count takes two bytes (shared strings, formats) instead of one.
  explicit TBiffUCS(std::u16string data, bool len16 = true) : Data(std::move(data)), Len16(len16) {}
  static TBiffUCS FromUtf8(std::string_view utf8, bool len16 = true);

  std::u16string Data;
  std::vector<TBiffRun> Runs;
  bool Compress = true;  // 8-bit characters when all fit
  bool Len16 = true;
  int Tag = 0;           // free for the owner (a number format's index)

  // True when the characters are stored in 16 bits.
  bool Wide() const;
  // Header bytes: count, flags and the run count when there are runs.
  std::uint32_t HeaderSize() const;
  std::uint32_t CharSize() const { return Wide() ? 2 : 1; }
  // The whole string in one piece.
  void AppendTo(std::string& out) const;
  // Characters [first, first + count) without header, in this string's width.
  void AppendChars(std::string& out, std::size_t first, std::size_t count) const;
  void AppendRuns(std::string& out) const;
  std::uint8_t Flags() const;

  // Cuts the string to `max_chars` characters (never inside a surrogate pair) with the runs
  // that start within it.
  void Limit(std::size_t max_chars);

  // The identity the shared string table deduplicates by: characters and runs.
  std::string Key() const;
};

}  // namespace rs::xls
