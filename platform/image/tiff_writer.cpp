// TIFF layout written for each image (TIFF 6.0, little-endian "II" 42):
//   file header (first image only): 49 49 2A 00, offset of the first IFD (8)
//   data blocks, in this order, remembering their offsets:
//     1 bit:      X resolution, Y resolution (RATIONAL: resolution × 10 / 10), software name,
//                 rows from the top (ceil(W / 8) bytes each), four zero bytes
//     4, 8 bits:  colour map (2^B red, then green, then blue values, 16 bits, component in the
//                 high byte), X and Y resolution, software name, rows from the top (W bytes for
//                 8 bits; for 4 bits W is cut to a multiple of 4 and rows hold W / 2 bytes)
//     16 bits:    X and Y resolution, bits per sample 8, 8, 8, software name, pixels as R, G, B
//                 bytes (each 5-bit component c becomes c × 8 + 7)
//     24, 32 bits: X and Y resolution, bits per sample 8, 8, 8, software name, R, G, B bytes
//   the IFD: entry count, 12-byte entries (tag, type, count, value or offset), next IFD 0;
//   then the previous link (header offset 4, or the previous IFD's next-IFD field) is patched.
#include "platform/image/tiff_writer.h"

#include <cstdlib>

#include "platform/bytes/byte_order.h"
#include "platform/image/encoders.h"

namespace rs {
namespace {

enum : std::uint16_t { kAscii = 2, kShort = 3, kLong = 4, kRational = 5 };

struct Entry {
  std::uint16_t tag, type;
  std::uint32_t count, value;
};

void PutRational(std::string& out, int resolution) {
  PutU32(out, static_cast<std::uint32_t>(resolution * 10) & 0xFFFF);  // a 16-bit numerator
  PutU32(out, 10);
}

void PutColourMap(std::string& out, const Dib& dib) {
  int size = 1 << dib.bits_per_pixel;
  for (int shift : {16, 8, 0}) {
    for (int i = 0; i < size; ++i) {
      std::uint32_t c = i < static_cast<int>(dib.palette.size()) ? dib.palette[i] : 0;
      PutU16(out, static_cast<std::uint16_t>(((c >> shift) & 0xFF) << 8));
    }
  }
}

// Pixel rows from the top; direct-colour depths become red, green, blue bytes.
void PutRows(std::string& out, const Dib& dib, int width) {
  int b = dib.bits_per_pixel;
  for (int y = 0; y < dib.Rows(); ++y) {
    const char* row = dib.bits.data() + dib.RowOffset(y);
    if (b == 1) out.append(row, static_cast<std::size_t>((width + 7) / 8));
    else if (b == 4) out.append(row, static_cast<std::size_t>(width / 2));
    else if (b == 8) out.append(row, static_cast<std::size_t>(width));
    else {
      for (int x = 0; x < width; ++x) {
        if (b == 16) {
          std::uint16_t v = GetU16(std::string_view(row, dib.Stride()), static_cast<std::size_t>(x) * 2);
          for (int shift : {10, 5, 0}) out += static_cast<char>(((v >> shift) & 0x1F) * 8 + 7);
        } else {
          const char* px = row + static_cast<std::ptrdiff_t>(x) * (b / 8);
          out += {px[2], px[1], px[0]};
        }
      }
    }
  }
}

}  // namespace

void AppendTiffImage(std::string& file, const Dib& dib, int resolution, std::string_view software) {
  const int b = dib.bits_per_pixel;
  if (b != 1 && b != 4 && b != 8 && b != 16 && b != 24 && b != 32) throw ImageError("TIFF writer: unsupported bit depth");
  if (dib.width <= 0 || dib.width > 65535 || dib.Rows() == 0 || dib.Rows() > 65535) {
    throw ImageError("TIFF writer: bad picture size");
  }
  // Offsets are 32-bit: a file that would grow past 4 GiB cannot point at what it holds.
  constexpr std::uint64_t kOverhead = 2048;  // colour map, resolutions, names and the directory
  if (file.size() + static_cast<std::uint64_t>(dib.width) * 3 * dib.Rows() + kOverhead > 0xFFFFFFFFull) {
    throw ImageError("TIFF writer: the file would exceed 4 GiB");
  }
  std::size_t link;
  if (file.empty()) {
    file = std::string("II\x2A\0", 4);
    PutU32(file, 8);
    link = 4;
  } else {
    link = file.size() - 4;
  }
  const bool paletted = b == 4 || b == 8;
  const int width = b == 4 ? dib.width / 4 * 4 : dib.width;
  const auto rows = static_cast<std::uint32_t>(dib.Rows());

  std::uint32_t colour_map = 0, bits_per_sample = 0;
  if (paletted) {
    colour_map = static_cast<std::uint32_t>(file.size());
    PutColourMap(file, dib);
  }
  auto x_resolution = static_cast<std::uint32_t>(file.size());
  PutRational(file, resolution);
  auto y_resolution = static_cast<std::uint32_t>(file.size());
  PutRational(file, resolution);
  if (b >= 16) {
    bits_per_sample = static_cast<std::uint32_t>(file.size());
    for (int i = 0; i < 3; ++i) PutU16(file, 8);
  }
  auto software_at = static_cast<std::uint32_t>(file.size());
  file += software;
  auto strip = static_cast<std::uint32_t>(file.size());
  PutRows(file, dib, width);
  auto strip_bytes = static_cast<std::uint32_t>(file.size()) - strip;
  if (b == 1) file.append(4, '\0');

  std::vector<Entry> entries = {
      {254, kLong, 1, 0},
      {256, kShort, 1, static_cast<std::uint32_t>(width)},
      {257, kShort, 1, rows},
      b >= 16 ? Entry{258, kShort, 3, bits_per_sample} : Entry{258, kShort, 1, static_cast<std::uint32_t>(b)},
      {259, kShort, 1, 1},
      {262, kShort, 1, b == 1 ? 1u : paletted ? 3u : 2u},
      {273, kLong, 1, strip},
      {277, kShort, 1, b >= 16 ? 3u : 1u},
      {278, kLong, 1, rows},
      {279, kLong, 1, strip_bytes},
      {282, kRational, 1, x_resolution},
      {283, kRational, 1, y_resolution},
  };
  if (b >= 16) entries.push_back({284, kShort, 1, 1});
  entries.push_back({296, kShort, 1, 2});
  entries.push_back({305, kAscii, static_cast<std::uint32_t>(software.size()), software_at});
  if (paletted) entries.push_back({320, kShort, 3u << b, colour_map});

  auto ifd = static_cast<std::uint32_t>(file.size());
  PutU16(file, static_cast<std::uint16_t>(entries.size()));
  for (const Entry& e : entries) {
    PutU16(file, e.tag);
    PutU16(file, e.type);
    PutU32(file, e.count);
    PutU32(file, e.value);
  }
  PutU32(file, 0);
  PatchU32(file, link, ifd);
}

}  // namespace rs
