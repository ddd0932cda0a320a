/*
 * Encodes and identifies BIFF8 strings held as UTF-16. The stored width is chosen per string:
 * 8-bit when Compress is on and no code unit exceeds 0xFF, otherwise 16-bit. Flags, CharSize and
 * AppendChars all follow that one choice. Key serves deduplication, and Limit trims before
 * storing.
 */
#include "exports/xls/biff_string.h"

#include "exports/xls/biff_records.h"
#include "platform/bytes/byte_order.h"
#include "platform/fonts/utf8.h"

namespace rs::xls {

TBiffUCS TBiffUCS::FromUtf8(std::string_view utf8, bool len16) { return TBiffUCS(Utf8ToUtf16(utf8), len16); }

bool TBiffUCS::Wide() const {
  if (!Compress) return true;
  // One character above 0xFF widens the whole string: "é" (0xE9) stays 8-bit, but "€" (0x20AC)
  // forces 16-bit.
  for (char16_t c : Data)
    if (c > 0xFF) return true;
  return false;
}

std::uint8_t TBiffUCS::Flags() const {
  return static_cast<std::uint8_t>((Wide() ? kStrHighByte : 0) | (Runs.empty() ? 0 : kStrRichText));
}

std::uint32_t TBiffUCS::HeaderSize() const { return (Len16 ? 2 : 1) + 1 + (Runs.empty() ? 0 : 2); }

void TBiffUCS::AppendChars(std::string& out, std::size_t first, std::size_t count) const {
  const bool wide = Wide();
  // The second bound stops a count that runs past the end from reading beyond Data.
  for (std::size_t i = first; i < first + count && i < Data.size(); ++i) {
    if (wide) PutU16(out, Data[i]);
    else PutU8(out, static_cast<std::uint8_t>(Data[i]));
  }
}

void TBiffUCS::AppendRuns(std::string& out) const {
  for (const TBiffRun& r : Runs) {
    PutU16(out, r.Pos);
    PutU16(out, r.Font);
  }
}

void TBiffUCS::AppendTo(std::string& out) const {
  if (Len16) PutU16(out, static_cast<std::uint16_t>(Data.size()));
  else PutU8(out, static_cast<std::uint8_t>(Data.size()));
  PutU8(out, Flags());
  if (!Runs.empty()) PutU16(out, static_cast<std::uint16_t>(Runs.size()));
  AppendChars(out, 0, Data.size());
  AppendRuns(out);
}

void TBiffUCS::Limit(std::size_t max_chars) {
  if (Data.size() <= max_chars) return;
  std::size_t keep = max_chars;
  // A high surrogate whose partner would be cut goes too.
  if (keep > 0 && Data[keep - 1] >= 0xD800 && Data[keep - 1] <= 0xDBFF) --keep;
  Data.resize(keep);
  // Runs that start at or past the new end are removed; earlier runs stay even if they now cover
  // fewer characters.
  std::erase_if(Runs, [keep](const TBiffRun& r) { return r.Pos >= keep; });
}

std::string TBiffUCS::Key() const {
  std::string key;
  key.reserve(Data.size() * 2 + Runs.size() * 4 + 1);
  for (char16_t c : Data) PutU16(key, c);
  if (!Runs.empty()) {
    key += '\0';  // a string with runs never equals one without
    AppendRuns(key);
  }
  return key;
}

}  // namespace rs::xls
