// What a file that embeds a JPEG as it is needs to know of it (a PDF image with the DCT filter):
// its size, the number of colour components and whether an Adobe CMYK picture stores its ink
// values inverted. Read with libjpeg's header parser; the bytes are untrusted and the whole
// picture is decoded once to make sure a reader can show it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rs {

struct JpegInfo {
  int width = 0;
  int height = 0;
  int components = 0;           // 1 grey, 3 colour (YCbCr or RGB), 4 CMYK or YCCK
  bool inverted_cmyk = false;   // Adobe APP14 marker on a four-component picture
};

// nullopt (and a reason) when the bytes are not a JPEG that decodes completely.
std::optional<JpegInfo> ReadJpegInfo(std::string_view bytes, std::string* error = nullptr);

}  // namespace rs
