// Baseline TIFF 6.0 writer, little-endian, uncompressed, one strip per image, several images
// chained in one file (one image file directory each). Layout in tiff_writer.cpp.
#pragma once

#include <string>
#include <string_view>

#include "platform/image/dib.h"

namespace rs {

// Appends `dib` (1, 4, 8, 16, 24 or 32 bits per pixel) as the next image of the TIFF file in
// `file`; an empty `file` starts a new one. `resolution` is dots per inch; `software` the text of
// the Software tag. Throws ImageError for sizes the format cannot hold.
void AppendTiffImage(std::string& file, const Dib& dib, int resolution, std::string_view software);

}  // namespace rs
