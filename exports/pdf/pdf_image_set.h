// The images of one PDF document (ISO 32000-1, 8.9). A JPEG picture is embedded as it is, with
// the DCT filter and the colour space of its components (a greyscale JPEG is DeviceGray); any
// other picture as 8-bit RGB samples compressed with Flate, its transparency as a soft mask.
// The same picture anywhere in the document (same MD5 of its bytes, or of its pixels) is
// written once and shown by reference. Images go to the file as soon as they are first shown.
#pragma once

#include <map>
#include <string_view>

#include "platform/bytes/md5.h"
#include "platform/image/image.h"
#include "platform/image/jpeg_info.h"

namespace rs::pdf {

class PdfFileWriter;

struct PdfImage {
  int index = 0;   // position in the document; pages name it "/Im" + index
  int number = 0;  // object number
};

class PdfImageSet {
 public:
  PdfImageSet(PdfFileWriter& writer, bool compress) : writer_(writer), compress_(compress) {}

  PdfImage AddJpeg(std::string_view jpeg, const JpegInfo& info);
  PdfImage AddPixels(const Image& image);
  std::size_t Count() const { return seen_.size(); }

 private:
  PdfImage Next();

  PdfFileWriter& writer_;
  bool compress_;
  std::map<Md5Digest, PdfImage> seen_;
};

}  // namespace rs::pdf
