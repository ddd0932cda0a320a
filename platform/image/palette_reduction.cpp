// Reduction of a picture to 256 colours for paletted formats (GIF).
#include <algorithm>
#include <array>
#include <unordered_map>

#include "platform/image/dib.h"

namespace rs {
namespace {

// Weighted squared RGB distance, green counting most: (10, 0, 0) against black gives 3 * 100 =
// 300.
int Distance(std::uint32_t a, std::uint32_t b) {
  int dr = static_cast<int>(RedOf(a)) - RedOf(b), dg = static_cast<int>(GreenOf(a)) - GreenOf(b),
      db = static_cast<int>(BlueOf(a)) - BlueOf(b);
  return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

// The 256 most frequent cells of a 5-5-5 histogram, each as the mean colour of its pixels.
std::vector<std::uint32_t> PopularColours(const std::vector<std::uint32_t>& pixels) {
  struct Cell { std::uint64_t count = 0, r = 0, g = 0, b = 0; };
  // 32768 cells, indexed by the top five bits of each channel: (200, 100, 50) goes to cell 25 <<
  // 10 | 12 << 5 | 6 = 25990.
  std::vector<Cell> cells(1 << 15);
  for (std::uint32_t p : pixels) {
    Cell& c = cells[((RedOf(p) >> 3) << 10) | ((GreenOf(p) >> 3) << 5) | (BlueOf(p) >> 3)];
    ++c.count;
    c.r += RedOf(p);
    c.g += GreenOf(p);
    c.b += BlueOf(p);
  }
  std::vector<int> order;
  for (int i = 0; i < static_cast<int>(cells.size()); ++i) if (cells[i].count) order.push_back(i);
  std::size_t keep = std::min<std::size_t>(256, order.size());
  // Only the first keep entries are ordered, by descending count; the order among equal counts is
  // unspecified.
  std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(keep), order.end(),
                    [&](int a, int b) { return cells[a].count > cells[b].count; });
  std::vector<std::uint32_t> palette;
  for (std::size_t i = 0; i < keep; ++i) {
    const Cell& c = cells[order[i]];
    // Each entry is the integer mean of the cell's pixels, not the cell's corner colour.
    palette.push_back(static_cast<std::uint32_t>(((c.r / c.count) << 16) | ((c.g / c.count) << 8) | (c.b / c.count)));
  }
  return palette;
}

}  // namespace

Dib PalettedDib(const Image& image) {
  Dib dib;
  dib.width = image.width;
  dib.height = image.height;
  dib.bits_per_pixel = 8;
  dib.bits.assign(static_cast<std::size_t>(dib.Stride()) * dib.Rows(), '\0');
  std::vector<std::uint32_t> pixels(image.pixels.size());
  // Flattening first merges pixels that differ only in alpha into the colour they show over white.
  std::transform(image.pixels.begin(), image.pixels.end(), pixels.begin(), OverWhite);

  std::unordered_map<std::uint32_t, std::uint8_t> index;
  for (std::uint32_t p : pixels) {
    // Counting stops at the 257th distinct colour, which is enough to know an exact palette will
    // not fit.
    if (index.size() > 256) break;
    // Indices follow the order of first appearance.
    index.try_emplace(p, static_cast<std::uint8_t>(index.size()));
  }
  if (index.size() <= 256) {
    dib.palette.resize(index.size());
    for (auto [colour, i] : index) dib.palette[i] = colour;
  } else {
    dib.palette = PopularColours(pixels);
    // These indices do not refer to the popular palette, so they are dropped; nearest refills the
    // map as a cache.
    index.clear();
  }
  // Exact hits come from the map; otherwise a linear scan picks the least Distance, the first on
  // ties, and the answer is cached for repeats.
  auto nearest = [&](std::uint32_t p) {
    auto it = index.find(p);
    if (it != index.end()) return it->second;
    std::size_t best = 0;
    for (std::size_t i = 1; i < dib.palette.size(); ++i) {
      if (Distance(p, dib.palette[i]) < Distance(p, dib.palette[best])) best = i;
    }
    index.emplace(p, static_cast<std::uint8_t>(best));
    return static_cast<std::uint8_t>(best);
  };
  for (int y = 0; y < image.height; ++y) {
    char* row = dib.bits.data() + dib.RowOffset(y);
    for (int x = 0; x < image.width; ++x) row[x] = static_cast<char>(nearest(pixels[static_cast<std::size_t>(y) * image.width + x]));
  }
  // Unused entries are black.
  dib.palette.resize(256, 0);  // GIF and the TIFF colour map want the full table
  return dib;
}

}  // namespace rs
