/*
 * Writes picture data as image XObjects and returns their index and object number, writing each
 * distinct picture only once. A key made from the MD5 of a picture's bytes finds an earlier copy.
 * JPEGs pass through unchanged under DCTDecode. Other pictures are split into an RGB stream plus,
 * when not opaque, a gray soft mask.
 */
#include "exports/pdf/pdf_image_set.h"

#include "exports/pdf/pdf_file_writer.h"
#include "exports/pdf/pdf_syntax.h"

namespace rs::pdf {
namespace {

std::string SizeEntries(int width, int height) {
  std::string out = "/Type/XObject/Subtype/Image/Width ";
  AppendInteger(out, width);
  out += "/Height ";
  AppendInteger(out, height);
  // Smoothed when scaled, as the raster canvas draws pictures.
  out += "/BitsPerComponent 8/Interpolate true";
  return out;
}

}  // namespace

PdfImage PdfImageSet::Next() {
  PdfImage image;
  // The index counts distinct images, not object numbers, which soft masks also take.
  image.index = static_cast<int>(seen_.size());
  image.number = writer_.Reserve();
  return image;
}

PdfImage PdfImageSet::AddJpeg(std::string_view jpeg, const JpegInfo& info) {
  Md5 md5;
  // The prefixes keep a JPEG and a pixel buffer with the same bytes apart.
  md5.Update("jpeg:");
  md5.Update(jpeg);
  const Md5Digest key = md5.Finish();
  if (auto it = seen_.find(key); it != seen_.end()) return it->second;
  const PdfImage image = Next();
  std::string entries = SizeEntries(info.width, info.height);
  // One component is gray, four is CMYK, and any other count is RGB.
  entries += info.components == 1 ? "/ColorSpace/DeviceGray" : info.components == 4 ? "/ColorSpace/DeviceCMYK" : "/ColorSpace/DeviceRGB";
  // Adobe's CMYK JPEGs store inverted ink values.
  if (info.components == 4 && info.inverted_cmyk) entries += "/Decode[1 0 1 0 1 0 1 0]";
  entries += "/Filter/DCTDecode";
  writer_.WriteEncodedStream(image.number, entries, jpeg);
  seen_.emplace(key, image);
  return image;
}

PdfImage PdfImageSet::AddPixels(const Image& picture) {
  Md5 md5;
  // The size is part of the key, so the same bytes in another shape, such as 2x3 and 3x2, give
  // different images.
  md5.Update("pixels:" + std::to_string(picture.width) + "x" + std::to_string(picture.height) + ":");
  md5.Update(std::string_view(reinterpret_cast<const char*>(picture.pixels.data()), picture.pixels.size() * 4));
  const Md5Digest key = md5.Finish();
  if (auto it = seen_.find(key); it != seen_.end()) return it->second;
  const PdfImage image = Next();
  std::string rgb, alpha;
  // Four bytes per pixel go in and three come out: a 2x1 picture gives 6 RGB bytes and, when not
  // opaque, 2 alpha bytes.
  rgb.reserve(picture.pixels.size() * 3);
  const bool opaque = picture.IsOpaque();
  if (!opaque) alpha.reserve(picture.pixels.size());
  for (std::uint32_t p : picture.pixels) {
    rgb += static_cast<char>(RedOf(p));
    rgb += static_cast<char>(GreenOf(p));
    rgb += static_cast<char>(BlueOf(p));
    if (!opaque) alpha += static_cast<char>(AlphaOf(p));
  }
  std::string entries = SizeEntries(picture.width, picture.height);
  entries += "/ColorSpace/DeviceRGB";
  if (!opaque) {
    // The mask is written before the image that refers to it.
    const int mask = writer_.Reserve();
    writer_.WriteStream(mask, SizeEntries(picture.width, picture.height) + "/ColorSpace/DeviceGray", alpha, compress_);
    entries += "/SMask ";
    AppendInteger(entries, mask);
    entries += " 0 R";
  }
  writer_.WriteStream(image.number, entries, rgb, compress_);
  seen_.emplace(key, image);
  return image;
}

}  // namespace rs::pdf
