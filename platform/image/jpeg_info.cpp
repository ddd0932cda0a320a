/*
 * Checks that untrusted bytes are a JPEG that decodes completely and reports its size and colour
 * layout. The header is read first, size and component count are checked, then every row is
 * decoded into a scratch buffer. Fatal libjpeg errors throw JpegFailure through Raise; warnings go
 * to RaiseAtEndOfData, which throws only for early end of data. Every failure ends in the catch,
 * which destroys the decompressor and returns nullopt with the reason.
 */
#include "platform/image/jpeg_info.h"

#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>

#include <stdexcept>
#include <vector>

namespace rs {
namespace {

struct JpegFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

void Raise(j_common_ptr info) {
  char message[JMSG_LENGTH_MAX];
  (*info->err->format_message)(info, message);
  throw JpegFailure(std::string("JPEG: ") + message);
}

// Damaged data only warns (libjpeg fills in grey); data that ends early is an error here.
void RaiseAtEndOfData(j_common_ptr info, int level) {
  // Negative levels are warnings; any other warning is discarded, so damaged but complete data
  // still passes.
  if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) throw JpegFailure("JPEG: truncated data");
}

constexpr unsigned kMaxSide = 65535;

}  // namespace

std::optional<JpegInfo> ReadJpegInfo(std::string_view bytes, std::string* error) {
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  errors.error_exit = Raise;
  errors.emit_message = RaiseAtEndOfData;
  try {
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    JpegInfo result;
    result.width = static_cast<int>(info.image_width);
    result.height = static_cast<int>(info.image_height);
    result.components = info.num_components;
    // Recorded before the checks below, but returned only if they pass.
    result.inverted_cmyk = info.num_components == 4 && info.saw_Adobe_marker;
    if (info.image_width == 0 || info.image_height == 0 || info.image_width > kMaxSide || info.image_height > kMaxSide)
      throw JpegFailure("JPEG: bad picture size");
    if (result.components != 1 && result.components != 3 && result.components != 4)
      throw JpegFailure("JPEG: unsupported number of components");
    // Decoding the rows proves the data is complete; readers would otherwise show a broken picture.
    jpeg_start_decompress(&info);
    // output_width and output_components are valid only after jpeg_start_decompress.
    std::vector<JSAMPLE> row(static_cast<std::size_t>(info.output_width) * static_cast<std::size_t>(info.output_components));
    while (info.output_scanline < info.output_height) {
      JSAMPROW rows[1] = {row.data()};
      if (jpeg_read_scanlines(&info, rows, 1) != 1) throw JpegFailure("JPEG: truncated data");
    }
    jpeg_finish_decompress(&info);
    // The success path must destroy the decompressor too, since no exception reaches the catch.
    jpeg_destroy_decompress(&info);
    return result;
  } catch (const JpegFailure& e) {
    jpeg_destroy_decompress(&info);
    if (error) *error = e.what();
    return std::nullopt;
  }
}

}  // namespace rs
