// A Windows device-independent bitmap (DIB): the pixel layout that BMP files, EMF bitmap records
// and the TIFF writer share. Rows are padded to four bytes.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/image/image.h"

namespace rs {

struct Dib {
  int width = 0;
  int height = 0;           // positive: rows stored bottom-up; negative: top-down
  int bits_per_pixel = 24;  // 1, 4, 8, 16 (5-5-5), 24 or 32
  std::vector<std::uint32_t> palette;  // 0x00RRGGBB, for 1, 4 and 8 bits per pixel
  std::string bits;                    // Rows() rows of Stride() bytes

  int Stride() const { return ((width * bits_per_pixel + 31) / 32) * 4; }
  int Rows() const { return std::abs(height); }
  // Byte offset of the row that is displayed at `y` (0 = top).
  std::size_t RowOffset(int y) const {
    return static_cast<std::size_t>(height > 0 ? Rows() - 1 - y : y) * static_cast<std::size_t>(Stride());
  }
  // BITMAPINFOHEADER (40 bytes, BI_RGB) followed by the colour table (RGBQUAD entries).
  std::string InfoHeader() const;
};

// 24 bits: transparency is flattened onto white. 32 bits: blue, green, red, alpha bytes.
Dib DibFromImage(const Image& image, int bits_per_pixel = 24);
// 1 bit per pixel, palette black (0) and white (1): pixels of luminance below one half are black.
Dib MonochromeDib(const Image& image);
// 8 bits per pixel with at most 256 colours: exact when the picture has that few, else the most
// frequent colours of a 15-bit histogram with every pixel mapped to the nearest of them.
Dib PalettedDib(const Image& image);

// Reads a BITMAPINFOHEADER with its colour table and the bits it describes (BI_RGB 1, 4, 8, 16,
// 24, 32 bits; BI_BITFIELDS 16 and 32 bits with 5-5-5/5-6-5/8-8-8 masks). Returns nullopt and an
// explanation in `error` for anything malformed, truncated or larger than `max_pixels`.
std::optional<Image> DecodeDib(std::string_view info, std::string_view bits, std::string* error,
                               std::uint64_t max_pixels = 64u << 20);

}  // namespace rs
