// Windows bitmap file: BITMAPFILEHEADER ("BM", file size u32, two reserved u16, offset of the
// bits u32), then the BITMAPINFOHEADER with its colour table, then the rows of the DIB.
#include "platform/bytes/byte_order.h"
#include "platform/image/encoders.h"

namespace rs {

std::string EncodeBmp(const Dib& dib) {
  if (dib.width <= 0 || dib.height == 0) throw ImageError("BMP encoder: empty picture");
  std::string info = dib.InfoHeader();
  std::string out = "BM";
  PutU32(out, static_cast<std::uint32_t>(14 + info.size() + dib.bits.size()));
  PutU16(out, 0);
  PutU16(out, 0);
  PutU32(out, static_cast<std::uint32_t>(14 + info.size()));
  out += info;
  out += dib.bits;
  return out;
}

}  // namespace rs
