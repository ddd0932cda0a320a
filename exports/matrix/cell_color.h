// Colours of grid cells as document formats write them: "#" and six lower-case hexadecimal
// digits, red, green, blue. System colours become their usual RGB values.
#pragma once

#include <cstdint>
#include <string>

namespace rs::engine {

// `color` is 0x00BBGGRR (or a system colour); kColorNone gives `none_as`.
std::string CellColor(std::uint32_t color, const char* none_as = "#ffffff");

}  // namespace rs::engine
