/*
 * Encodes an Image as JPEG with libjpeg into a memory buffer that libjpeg allocates. libjpeg's
 * fatal-error exit is replaced by Raise, which throws ImageError; the catch destroys the
 * compressor and frees the buffer before rethrowing, so nothing leaks on failure. Rows are fed one
 * at a time after alpha is flattened onto white.
 */
#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <vector>

#include "platform/image/encoders.h"

namespace rs {
namespace {

// Throwing from the error exit unwinds out of libjpeg instead of letting its default handler end
// the process.
void Raise(j_common_ptr info) {
  char message[JMSG_LENGTH_MAX];
  (*info->err->format_message)(info, message);
  throw ImageError(std::string("JPEG encoder: ") + message);
}

}  // namespace

std::string EncodeJpeg(const Image& image, int quality) {
  if (image.Empty() || image.width > 65500 || image.height > 65500) throw ImageError("JPEG encoder: bad picture size");
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  errors.error_exit = Raise;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  try {
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(image.width);
    info.image_height = static_cast<JDIMENSION>(image.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    // TRUE keeps quantization values in baseline range at low qualities.
    jpeg_set_quality(&info, std::clamp(quality, 1, 100), TRUE);
    info.density_unit = 1;  // dots per inch
    info.X_density = info.Y_density = 96;
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(image.width) * 3);
    while (info.next_scanline < info.image_height) {
      int y = static_cast<int>(info.next_scanline);
      for (int x = 0; x < image.width; ++x) {
        std::uint32_t p = image.At(x, y);
        std::uint32_t a = AlphaOf(p);
        // Same blend as OverWhite: alpha 0 gives (0 + 65025 + 127) / 255 = 255, white; alpha 255
        // keeps c.
        auto flat = [a](std::uint32_t c) { return static_cast<JSAMPLE>((c * a + 255 * (255 - a) + 127) / 255); };
        row[3 * x] = flat(RedOf(p)), row[3 * x + 1] = flat(GreenOf(p)), row[3 * x + 2] = flat(BlueOf(p));
      }
      JSAMPROW rows[] = {row.data()};
      jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
  } catch (...) {
    jpeg_destroy_compress(&info);
    free(buffer);
    throw;
  }
  // jpeg_mem_dest sets buffer and size only when compression finishes; the bytes are copied before
  // the buffer is freed.
  std::string out(reinterpret_cast<const char*>(buffer), size);
  jpeg_destroy_compress(&info);
  free(buffer);
  return out;
}

}  // namespace rs
