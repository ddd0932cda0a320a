// System colours: a colour number whose high byte is 0x80 or 0xFF names an entry of the desktop's
// colour scheme (its low byte is the index) rather than a colour. Output that leaves the desktop
// (HTML, style sheets) needs the RGB value instead.
#pragma once

#include <cstdint>

namespace rs::engine {

// The usual RGB value (0x00BBGGRR) of a system colour; white for an index beyond the scheme.
// Ordinary colours and kColorNone come back unchanged.
uint32_t ResolveSystemColor(uint32_t color);

}  // namespace rs::engine
