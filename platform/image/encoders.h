// Picture file encoders. Each returns the whole file as bytes.
//
// PNG through libpng, JPEG through libjpeg; BMP, GIF and TIFF are written here byte by byte
// (see bmp_encoder.cpp, gif_encoder.cpp, tiff_encoder.cpp for the layouts). Thread safety: pure
// functions. Errors (a libjpeg or libpng failure, a picture too large for the format) throw
// ImageError.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/image/dib.h"
#include "platform/image/image.h"

namespace rs {

class ImageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// 8-bit RGB, or RGBA when the picture has transparency.
std::string EncodePng(const Image& image);
// Baseline JPEG at `quality` 1..100 (clamped); transparency is flattened onto white.
std::string EncodeJpeg(const Image& image, int quality);
// A Windows bitmap file: the 14-byte file header, then the DIB as it is.
std::string EncodeBmp(const Dib& dib);
// GIF89a of an 8-bit paletted DIB (PalettedDib) with `comment` in a comment extension.
std::string EncodeGif(const Dib& dib, std::string_view comment);

}  // namespace rs
