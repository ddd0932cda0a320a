// An in-memory picture: rows of 32-bit pixels, top row first, each 0xAARRGGBB with straight
// (not premultiplied) alpha. The common currency of canvases and picture encoders.
#pragma once

#include <cstdint>
#include <vector>

namespace rs {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;

  Image() = default;
  Image(int w, int h, std::uint32_t fill = 0xFFFFFFFFu)
      : width(w), height(h), pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), fill) {}

  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  std::uint32_t& At(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
  bool Empty() const { return width <= 0 || height <= 0; }
  bool IsOpaque() const;
};

inline constexpr std::uint32_t Argb(std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return (std::uint32_t{a} << 24) | (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b;
}
inline constexpr std::uint8_t AlphaOf(std::uint32_t p) { return p >> 24; }
inline constexpr std::uint8_t RedOf(std::uint32_t p) { return (p >> 16) & 0xFF; }
inline constexpr std::uint8_t GreenOf(std::uint32_t p) { return (p >> 8) & 0xFF; }
inline constexpr std::uint8_t BlueOf(std::uint32_t p) { return p & 0xFF; }

// The pixel as it shows over white paper, as 0x00RRGGBB (formats without transparency).
inline constexpr std::uint32_t OverWhite(std::uint32_t p) {
  const std::uint32_t a = AlphaOf(p);
  if (a == 255) return p & 0xFFFFFF;
  auto mix = [a](std::uint32_t c) { return (c * a + 255 * (255 - a) + 127) / 255; };
  return (mix(RedOf(p)) << 16) | (mix(GreenOf(p)) << 8) | mix(BlueOf(p));
}

}  // namespace rs
