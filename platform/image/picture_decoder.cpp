/*
 * Decodes PNG, JPEG or BMP files into Images, chosen by the signature at the start of the bytes.
 * PNG goes through libpng's simplified API, JPEG through libjpeg with a throwing error exit, BMP
 * through its file header into DecodeDib. Each path checks the picture against 65535 per side and
 * max_pixels before the Image is allocated, and every failure returns nullopt with a reason in
 * error.
 */
#include "platform/image/picture_decoder.h"

#include <cstdio>
#include <jpeglib.h>
#include <png.h>

#include <stdexcept>
#include <vector>

#include "platform/image/dib.h"

namespace rs {
namespace {

struct DecodeFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::optional<Image> Fail(std::string* error, const std::string& reason) {
  if (error) *error = reason;
  return std::nullopt;
}

// Zero sides are refused here too; with both sides at most 65535 the product fits easily in 64
// bits.
bool TooLarge(std::uint64_t width, std::uint64_t height, std::uint64_t max_pixels) {
  return width == 0 || height == 0 || width > 65535 || height > 65535 || width * height > max_pixels;
}

std::optional<Image> DecodePng(std::string_view bytes, std::string* error, std::uint64_t max_pixels) {
  png_image png{};
  // The simplified API requires the version field before any read.
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size()))
    return Fail(error, std::string("PNG: ") + png.message);
  if (TooLarge(png.width, png.height, max_pixels)) {
    png_image_free(&png);
    return Fail(error, "PNG: picture too large");
  }
  // Image pixels are 0xAARRGGBB words; in memory on a little-endian machine that is B, G, R, A.
  png.format = PNG_FORMAT_BGRA;
  Image image(static_cast<int>(png.width), static_cast<int>(png.height));
  // Row stride 0 lets libpng compute it from the width; no background colour or colour map is
  // needed for BGRA.
  if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr))
    return Fail(error, std::string("PNG: ") + png.message);
  return image;
}

void RaiseJpeg(j_common_ptr info) {
  char message[JMSG_LENGTH_MAX];
  (*info->err->format_message)(info, message);
  throw DecodeFailure(std::string("JPEG: ") + message);
}

// Warnings are discarded; only fatal errors, through RaiseJpeg, end decoding.
void IgnoreJpegWarning(j_common_ptr, int) {}

std::optional<Image> DecodeJpeg(std::string_view bytes, std::string* error, std::uint64_t max_pixels) {
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  errors.error_exit = RaiseJpeg;
  errors.emit_message = IgnoreJpegWarning;
  try {
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    // Requesting RGB makes every output row three bytes per pixel, which the row buffer and Argb
    // below rely on.
    info.out_color_space = JCS_RGB;
    // Checked before jpeg_start_decompress, so no large buffers are set up for an oversized
    // picture.
    if (TooLarge(info.image_width, info.image_height, max_pixels)) throw DecodeFailure("JPEG: picture too large");
    jpeg_start_decompress(&info);
    Image image(static_cast<int>(info.output_width), static_cast<int>(info.output_height));
    std::vector<JSAMPLE> row(static_cast<std::size_t>(info.output_width) * 3);
    while (info.output_scanline < info.output_height) {
      JSAMPROW rows[1] = {row.data()};
      // Read before jpeg_read_scanlines, which advances output_scanline.
      const int y = static_cast<int>(info.output_scanline);
      if (jpeg_read_scanlines(&info, rows, 1) != 1) throw DecodeFailure("JPEG: truncated data");
      for (int x = 0; x < image.width; ++x) image.At(x, y) = Argb(255, row[x * 3], row[x * 3 + 1], row[x * 3 + 2]);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return image;
  } catch (const DecodeFailure& e) {
    jpeg_destroy_decompress(&info);
    return Fail(error, e.what());
  }
}

// BITMAPFILEHEADER: "BM", file size, two reserved words, offset of the bits; the DIB follows.
std::optional<Image> DecodeBmp(std::string_view bytes, std::string* error, std::uint64_t max_pixels) {
  if (bytes.size() < 14 + 40) return Fail(error, "BMP: truncated header");
  std::uint32_t bits_at = 0;
  // The bits offset is a little-endian u32 at byte 10.
  for (int i = 0; i < 4; ++i) bits_at |= std::uint32_t{static_cast<unsigned char>(bytes[10 + i])} << (8 * i);
  // The offset must leave room for the file header and a 40-byte info header and lie within the
  // file.
  if (bits_at < 14 + 40 || bits_at > bytes.size()) return Fail(error, "BMP: bad offset of the pixel data");
  // The info header and colour table span from byte 14 to the offset; the bits run from the offset
  // to the end.
  return DecodeDib(bytes.substr(14, bits_at - 14), bytes.substr(bits_at), error, max_pixels);
}

}  // namespace

std::optional<Image> DecodePicture(std::string_view bytes, std::string* error, std::uint64_t max_pixels) {
  // rfind with position 0 is a prefix test.
  if (bytes.rfind("\x89PNG\r\n\x1a\n", 0) == 0) return DecodePng(bytes, error, max_pixels);
  if (bytes.rfind("\xff\xd8\xff", 0) == 0) return DecodeJpeg(bytes, error, max_pixels);
  if (bytes.rfind("BM", 0) == 0) return DecodeBmp(bytes, error, max_pixels);
  return Fail(error, "not a PNG, JPEG or BMP picture");
}

}  // namespace rs
