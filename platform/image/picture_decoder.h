// Reads the picture files that report templates embed: PNG (libpng), JPEG (libjpeg) and BMP
// (Windows bitmap files, through the DIB reader). The bytes are untrusted: anything malformed,
// truncated or larger than `max_pixels` gives nullopt and a reason. Thread safety: pure function.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/image/image.h"

namespace rs {

std::optional<Image> DecodePicture(std::string_view bytes, std::string* error = nullptr,
                                   std::uint64_t max_pixels = 64u << 20);

}  // namespace rs
