/*
 * Turns an Image into device-independent bitmaps and writes the info header that precedes their
 * bits. Blank sizes a zeroed buffer for the chosen depth; DibFromImage then fills 24- or 32-bit
 * pixels and MonochromeDib sets one bit per light pixel. Both write through RowOffset, so with the
 * positive height they copy, row 0 of the Image lands in the last stored row.
 */
#include "platform/image/dib.h"

#include "platform/bytes/byte_order.h"

namespace rs {
namespace {

Dib Blank(const Image& image, int bits_per_pixel) {
  Dib dib;
  dib.width = image.width;
  dib.height = image.height;
  dib.bits_per_pixel = bits_per_pixel;
  // Zero fill defines the row padding and leaves every 1-bit pixel black (index 0). A width of 3
  // at 24 bits gives Stride ((72 + 31) / 32) * 4 = 12 bytes, 9 of pixels and 3 of padding.
  dib.bits.assign(static_cast<std::size_t>(dib.Stride()) * dib.Rows(), '\0');
  return dib;
}

}  // namespace

std::string Dib::InfoHeader() const {
  std::string out;
  PutU32(out, 40);
  PutI32(out, width);
  PutI32(out, height);
  PutU16(out, 1);
  PutU16(out, static_cast<std::uint16_t>(bits_per_pixel));
  PutU32(out, 0);  // BI_RGB
  PutU32(out, static_cast<std::uint32_t>(bits.size()));
  PutI32(out, 3780);  // 96 dpi in pixels per metre
  PutI32(out, 3780);
  // Colours used; 0 for 24 and 32 bits, which carry no table.
  PutU32(out, static_cast<std::uint32_t>(palette.size()));
  PutU32(out, 0);
  for (std::uint32_t c : palette) PutU32(out, c & 0xFFFFFF);  // RGBQUAD: blue, green, red, 0
  return out;
}

Dib DibFromImage(const Image& image, int bits_per_pixel) {
  // Any depth other than 32, including 1 or 8, gives 24 bits.
  Dib dib = Blank(image, bits_per_pixel == 32 ? 32 : 24);
  int bytes = dib.bits_per_pixel / 8;
  for (int y = 0; y < image.height; ++y) {
    char* row = dib.bits.data() + dib.RowOffset(y);
    for (int x = 0; x < image.width; ++x) {
      std::uint32_t p = bytes == 4 ? image.At(x, y) : OverWhite(image.At(x, y));
      char* px = row + x * bytes;
      px[0] = static_cast<char>(BlueOf(p));
      px[1] = static_cast<char>(GreenOf(p));
      px[2] = static_cast<char>(RedOf(p));
      if (bytes == 4) px[3] = static_cast<char>(AlphaOf(p));
    }
  }
  return dib;
}

Dib MonochromeDib(const Image& image) {
  Dib dib = Blank(image, 1);
  dib.palette = {0x000000, 0xFFFFFF};
  for (int y = 0; y < image.height; ++y) {
    char* row = dib.bits.data() + dib.RowOffset(y);
    for (int x = 0; x < image.width; ++x) {
      std::uint32_t p = OverWhite(image.At(x, y));
      // Integer weights in thousandths: pure red (255, 0, 0) gives 76245 / 1000 = 76, below 128,
      // so it stays black.
      unsigned luminance = (299 * RedOf(p) + 587 * GreenOf(p) + 114 * BlueOf(p)) / 1000;
      // The leftmost pixel is the most significant bit: x = 10 sets mask 0x80 >> 2 = 0x20 in byte
      // 1.
      if (luminance >= 128) row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
    }
  }
  return dib;
}

}  // namespace rs
