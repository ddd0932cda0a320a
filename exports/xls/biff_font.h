// TBiffFont: one FONT record of a workbook. Equal fonts (same data and name) share one index.
#pragma once

#include <cstdint>
#include <string>

#include "exports/xls/biff_records.h"

namespace rs::xls {

// Font options.
// Bold (0x0001) repeats what the weight says, as readers that look only at the options expect.
enum FontOptions : std::uint16_t { kFontBold = 0x0001, kFontItalic = 0x0002, kFontStrikeOut = 0x0008 };
// Escapement.
enum FontEscapement : std::uint16_t { kEscNone = 0, kEscSuperscript = 1, kEscSubscript = 2 };

struct TBiffFontData {
  std::int32_t Height = 240;  // twips
  std::uint16_t Options = 0;
  std::uint16_t Color = kColorFontAutomatic;
  std::uint16_t Weight = 400;
  std::uint16_t Esc = kEscNone;
  std::uint8_t Underline = 0;
  std::uint8_t Family = 0;
  std::uint8_t Charset = 0;
};

struct TBiffFont {
  TBiffFontData Data;
  std::u16string Name = u"Arial";

  // The FONT record's data. Heights below 20 twips are written as 0, above 8191 as 8191; the
  // name keeps at most 255 characters.
  std::string RecordData() const;
  // What equal fonts share.
  std::string Key() const { return RecordData(); }
};

}  // namespace rs::xls
