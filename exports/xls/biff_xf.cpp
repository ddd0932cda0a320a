/*
 * Packs a TBiffXF's fields into the 20-byte XF record data. Font and format come first as two u16.
 * Bit fields follow for protection and parent, alignment and rotation, indent, shrink, direction
 * and used attributes, borders with the diagonal, and the fill pattern with its colours. The same
 * bytes serve as the key, so formats with equal fields share one index.
 */
#include "exports/xls/biff_xf.h"

#include "exports/xls/biff_records.h"
#include "platform/bytes/byte_order.h"

namespace rs::xls {

// A style XF is told apart only by the kXfStyle bit in Prot.
bool TBiffXF::IsStyle() const { return Data.Prot & kXfStyle; }

std::string TBiffXF::RecordData() const {
  const TBiffXfData& d = Data;
  std::string out;
  PutU16(out, d.Font);
  PutU16(out, d.Format);
  // Only the low three protection bits are kept; the parent XF index fills the bits from
  // kXfParentShift up, 4095 for a style XF.
  PutU16(out, static_cast<std::uint16_t>((d.Prot & 0x7) | (d.Parent << kXfParentShift)));
  PutU8(out, static_cast<std::uint8_t>((d.HAlign & 7) | (d.WordWrap ? 0x08 : 0) | ((d.VAlign & 7) << 4) | (d.Justify ? 0x80 : 0)));
  PutU8(out, d.Rotation);
  const std::uint8_t used = IsStyle() ? static_cast<std::uint8_t>(~d.UsedAttrs & kAttrAll) : static_cast<std::uint8_t>(d.UsedAttrs & kAttrAll);
  PutU16(out, static_cast<std::uint16_t>((d.Indent & 0x0F) | (d.Shrink ? 0x10 : 0) | ((d.Direction & 3) << 6) |
                                         (used << kXfUsedAttrsShift)));
  // Border styles take 4 bits and colour indexes 7 bits each, so the masks drop any higher bits.
  PutU32(out, (d.L.Style & 0xFu) | ((d.R.Style & 0xFu) << 4) | ((d.T.Style & 0xFu) << 8) | ((d.B.Style & 0xFu) << 12) |
                  ((d.L.Color & 0x7Fu) << 16) | ((d.R.Color & 0x7Fu) << 23) | (d.LTRB ? 1u << 30 : 0) | (d.LBRT ? 1u << 31 : 0));
  PutU32(out, (d.T.Color & 0x7Fu) | ((d.B.Color & 0x7Fu) << 7) | ((d.D.Color & 0x7Fu) << 14) | ((d.D.Style & 0xFu) << 21) |
                  ((d.Patt & 0x3Fu) << 26));
  PutU16(out, static_cast<std::uint16_t>((d.PattColor & 0x7F) | ((d.PattBgColor & 0x7F) << 7)));
  return out;
}

}  // namespace rs::xls
