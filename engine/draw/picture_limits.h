// How large a picture of one view may be. A view's size comes from the report (a template, or
// data that stretched it), so it can be absurd; a picture of it is drawn at most this many pixels
// each way (over two metres at 96 dpi) and the part beyond is cut off, instead of asking for
// gigabytes of memory.
#pragma once

#include <algorithm>

namespace rs::engine {

inline constexpr int kMaxViewPictureSide = 8192;

inline int ClampPictureSide(int pixels) { return std::clamp(pixels, 1, kMaxViewPictureSide); }

}  // namespace rs::engine
