// TBiffXF: one cell or style format (XF record): font, number format, alignment, borders, fill
// and protection. Equal formats share one index.
#pragma once

#include <cstdint>
#include <string>

namespace rs::xls {

// Attribute groups a cell format sets itself instead of taking them from its style.
enum XfUsedAttrs : std::uint8_t {
  kAttrNumber = 0x01, kAttrFont = 0x02, kAttrAlign = 0x04, kAttrBorder = 0x08, kAttrPattern = 0x10,
  kAttrProtection = 0x20, kAttrAll = 0x3F,
};

struct TBiffLine {
  std::uint8_t Style = 0;  // LineStyleCode
  std::uint8_t Color = 0;  // colour index
};

struct TBiffXfData {
  std::uint16_t Font = 0;
  std::uint16_t Format = 0;
  std::uint16_t Prot = 1;       // XfProtection bits
  std::uint16_t Parent = 4095;  // parent style XF; 4095 for a style XF
  std::uint8_t HAlign = 1;      // HAlignCode
  bool WordWrap = true;
  std::uint8_t VAlign = 0;      // VAlignCode
  bool Justify = false;         // justify the last line
  std::uint8_t Rotation = 0;    // 0-90 up, 91-180 down, 255 stacked
  std::uint8_t Indent = 0;      // 0-15
  bool Shrink = false;
  std::uint8_t Direction = 0;   // reading order: 0 by context, 1 left to right, 2 right to left
  std::uint8_t UsedAttrs = 0;   // XfUsedAttrs
  TBiffLine L, T, R, B, D;      // borders and the diagonal
  bool LTRB = false, LBRT = false;
  std::uint8_t Patt = 0;        // fill pattern
  std::uint8_t PattColor = 64;  // foreground colour index
  std::uint8_t PattBgColor = 65;
};

struct TBiffXF {
  TBiffXfData Data;
  bool IsStyle() const;
  // The XF record's data (20 bytes). A style XF stores its used-attribute bits inverted.
  std::string RecordData() const;
  std::string Key() const { return RecordData(); }
};

}  // namespace rs::xls
