// Reading device-independent bitmaps out of untrusted bytes (metafile bitmap records): every size
// is checked before it is used.
#include <bit>

#include "platform/bytes/byte_order.h"
#include "platform/image/dib.h"

namespace rs {
namespace {

struct Masks {
  std::uint32_t red = 0, green = 0, blue = 0;
};

// Scales a masked field to 0..255. Mask 0x7C00 gives shift 10, width 5 and max 31; a field of 16
// becomes 16 * 255 / 31 = 131, and 31 becomes 255.
std::uint8_t Channel(std::uint32_t value, std::uint32_t mask) {
  if (mask == 0) return 0;
  int shift = std::countr_zero(mask);
  int width = std::popcount(mask);
  std::uint32_t v = (value & mask) >> shift;
  // A full 32-bit mask is special-cased because 1u << 32 is undefined.
  std::uint32_t max = width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1;
  return static_cast<std::uint8_t>(max ? v * 255 / max : 0);
}

std::nullopt_t Fail(std::string* error, const char* text) {
  if (error) *error = text;
  return std::nullopt;
}

}  // namespace

std::optional<Image> DecodeDib(std::string_view info, std::string_view bits, std::string* error,
                               std::uint64_t max_pixels) {
  // The fixed fields read below lie within the first 40 bytes.
  if (info.size() < 40) return Fail(error, "bitmap header shorter than 40 bytes");
  std::uint32_t header_size = GetU32(info, 0);
  std::int32_t width = GetI32(info, 4);
  std::int32_t height = GetI32(info, 8);
  int bpp = GetU16(info, 14);
  std::uint32_t compression = GetU32(info, 16);
  std::uint32_t colours_used = GetU32(info, 32);
  if (header_size < 40 || header_size > info.size()) return Fail(error, "bad bitmap header size");
  // INT32_MIN is refused because its negation does not fit in 32 bits.
  if (width <= 0 || height == 0 || height == INT32_MIN) return Fail(error, "bad bitmap dimensions");
  std::uint64_t rows = static_cast<std::uint64_t>(height < 0 ? -static_cast<std::int64_t>(height) : height);
  // The product is formed in 64 bits, so huge sides cannot wrap past the limit.
  if (static_cast<std::uint64_t>(width) * rows > max_pixels) return Fail(error, "bitmap too large");
  bool paletted = bpp == 1 || bpp == 4 || bpp == 8;
  bool fields = compression == 3 && (bpp == 16 || bpp == 32);
  if (!paletted && bpp != 16 && bpp != 24 && bpp != 32) return Fail(error, "unsupported bit depth");
  if (compression != 0 && !fields) return Fail(error, "unsupported bitmap compression");

  Masks masks;
  if (bpp == 16) masks = {0x7C00, 0x03E0, 0x001F};
  if (bpp == 32) masks = {0xFF0000, 0x00FF00, 0x0000FF};
  // With BI_BITFIELDS and a 40-byte header the three masks sit between header and colour table,
  // hence the 12 extra bytes; a longer header holds them at the same offsets inside it.
  std::size_t table = header_size;
  if (fields) {
    if (header_size == 40 && info.size() < 52) return Fail(error, "missing colour masks");
    masks = {GetU32(info, 40), GetU32(info, 44), GetU32(info, 48)};
    if (header_size == 40) table += 12;
  }
  std::vector<std::uint32_t> palette;
  if (paletted) {
    // A count of 0 means the full 2^bpp table, e.g. 16 entries at 4 bits.
    std::uint64_t count = colours_used ? colours_used : (1u << bpp);
    // The count is 64-bit, so count * 4 cannot overflow the bound check.
    if (count > 256 || table + count * 4 > info.size()) return Fail(error, "colour table truncated");
    for (std::uint64_t i = 0; i < count; ++i) palette.push_back(GetU32(info, table + i * 4) & 0xFFFFFF);
  }
  // Rows are padded to four bytes: width 5 at 4 bits needs (20 + 31) / 32 * 4 = 4 bytes.
  std::uint64_t stride = ((static_cast<std::uint64_t>(width) * bpp + 31) / 32) * 4;
  if (stride * rows > bits.size()) return Fail(error, "bitmap bits truncated");

  Image image(width, static_cast<int>(rows));
  for (std::uint64_t y = 0; y < rows; ++y) {
    // Positive height means bottom-up storage, so displayed row y comes from stored row rows - 1 -
    // y.
    std::uint64_t source_row = height > 0 ? rows - 1 - y : y;
    std::string_view row = bits.substr(source_row * stride, stride);
    for (std::int32_t x = 0; x < width; ++x) {
      std::uint32_t argb = 0;
      if (paletted) {
        unsigned byte = static_cast<unsigned char>(row[(static_cast<std::uint64_t>(x) * bpp) / 8]);
        // At 4 bits even x takes the high nibble; at 1 bit the leftmost pixel is bit 7.
        unsigned index = bpp == 8 ? byte : bpp == 4 ? (x % 2 ? byte & 0xF : byte >> 4) : (byte >> (7 - x % 8)) & 1;
        // An index past the table gives opaque black.
        argb = 0xFF000000u | (index < palette.size() ? palette[index] : 0);
      } else if (bpp == 24) {
        std::size_t at = static_cast<std::size_t>(x) * 3;
        argb = Argb(255, static_cast<std::uint8_t>(row[at + 2]), static_cast<std::uint8_t>(row[at + 1]),
                    static_cast<std::uint8_t>(row[at]));
      } else {
        std::uint32_t v = bpp == 16 ? GetU16(row, static_cast<std::size_t>(x) * 2) : GetU32(row, static_cast<std::size_t>(x) * 4);
        argb = Argb(255, Channel(v, masks.red), Channel(v, masks.green), Channel(v, masks.blue));
      }
      image.At(x, static_cast<int>(y)) = argb;
    }
  }
  return image;
}

}  // namespace rs
