/*
 * Encodes an Image as a non-interlaced PNG with 8 bits per channel and returns it in a string.
 * libpng passes the compressed bytes to Append, which adds them to the string registered as its io
 * pointer. It reports errors through Raise, which throws ImageError; EncodePng catches only to
 * free libpng's structures and rethrow. Pixels are unpacked one row at a time into a buffer that
 * is reused for every row.
 */
#include <png.h>

#include "platform/image/encoders.h"

namespace rs {
namespace {

void Append(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

void Raise(png_structp, png_const_charp message) { throw ImageError(std::string("PNG encoder: ") + message); }

}  // namespace

std::string EncodePng(const Image& image) {
  if (image.Empty()) throw ImageError("PNG encoder: empty picture");
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, Raise, nullptr);
  png_infop info = png_create_info_struct(png);
  // Opaque images are written as RGB with 3 bytes per pixel and all others as RGBA with 4, so a
  // 100-pixel row takes 300 or 400 bytes.
  bool alpha = !image.IsOpaque();
  int channels = alpha ? 4 : 3;
  try {
    png_set_write_fn(png, &out, Append, nullptr);
    png_set_IHDR(png, info, image.width, image.height, 8, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_pHYs(png, info, 3780, 3780, PNG_RESOLUTION_METER);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<std::size_t>(image.width) * channels);
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        std::uint32_t p = image.At(x, y);
        png_byte* px = &row[static_cast<std::size_t>(x) * channels];
        px[0] = RedOf(p), px[1] = GreenOf(p), px[2] = BlueOf(p);
        if (alpha) px[3] = AlphaOf(p);
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
  } catch (...) {
    png_destroy_write_struct(&png, &info);
    throw;
  }
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace rs
