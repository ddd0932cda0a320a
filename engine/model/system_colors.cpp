#include "engine/model/system_colors.h"

#include <iterator>

#include "engine/model/appearance.h"

namespace rs::engine {
namespace {

// The usual RGB values of the system colours, by index (0x00BBGGRR like every colour here).
constexpr uint32_t kSystemColors[] = {
    0xC8C8C8, 0x000000, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,  //  0..7
    0x000000, 0x000000, 0xB4B4B4, 0xFCF7F4, 0xABABAB, 0xD77800, 0xFFFFFF, 0xF0F0F0,  //  8..15
    0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,  // 16..23
    0xE1FFFF, 0x000000, 0xCC6600, 0xEAD1B9, 0xF2E4D7, 0xFF9933, 0xF0F0F0,            // 24..30
};

}  // namespace

uint32_t ResolveSystemColor(uint32_t color) {
  const uint32_t high = color >> 24;
  if (high != 0x80 && high != 0xFF) return color;
  const uint32_t index = color & 0xFF;
  return index < std::size(kSystemColors) ? kSystemColors[index] : kColorWhite;
}

}  // namespace rs::engine
