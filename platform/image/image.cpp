/*
 * Holds IsOpaque: true only when every pixel has alpha 0xFF, and also for a picture with no
 * pixels.
 */
#include "platform/image/image.h"

#include <algorithm>

namespace rs {

bool Image::IsOpaque() const {
  return std::all_of(pixels.begin(), pixels.end(), [](std::uint32_t p) { return AlphaOf(p) == 0xFF; });
}

}  // namespace rs
