/*
 * Serializes a font into FONT record bytes: the clamped height, the fixed-width fields in order, a
 * zero byte, then the name as an uncompressed string.
 */
#include "exports/xls/biff_font.h"

#include <algorithm>

#include "exports/xls/biff_string.h"
#include "platform/bytes/byte_order.h"

namespace rs::xls {

std::string TBiffFont::RecordData() const {
  std::string out;
  const std::int32_t height = Data.Height < 20 ? 0 : std::min<std::int32_t>(Data.Height, 8191);
  PutU16(out, static_cast<std::uint16_t>(height));
  PutU16(out, Data.Options);
  PutU16(out, Data.Color);
  PutU16(out, Data.Weight);
  PutU16(out, Data.Esc);
  PutU8(out, Data.Underline);
  PutU8(out, Data.Family);
  PutU8(out, Data.Charset);
  PutU8(out, 0);
  TBiffUCS name(Name.substr(0, 255), false);
  name.Compress = false;  // font names are always stored in 16 bits
  name.AppendTo(out);
  return out;
}

}  // namespace rs::xls
