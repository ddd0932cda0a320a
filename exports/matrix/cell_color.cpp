/*
 * Turns a colour value into "#rrggbb" text after resolving system colours; kColorNone yields the
 * caller's `none_as` text instead.
 */
#include "exports/matrix/cell_color.h"

#include "engine/model/appearance.h"
#include "engine/model/system_colors.h"

namespace rs::engine {

std::string CellColor(std::uint32_t color, const char* none_as) {
  if (color == kColorNone) return none_as;
  color = ResolveSystemColor(color);
  static const char kDigits[] = "0123456789abcdef";
  std::string text = "#";
  // Low byte first: shifts 0, 8, 16 give "#996633" for 0x00336699.
  for (int shift : {0, 8, 16}) {
    const unsigned byte = (color >> shift) & 0xFF;
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xF];
  }
  return text;
}

}  // namespace rs::engine
