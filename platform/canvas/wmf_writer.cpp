#include "platform/canvas/wmf_writer.h"

#include <cstdint>

#include "platform/bytes/byte_order.h"
#include "platform/image/dib.h"
#include "platform/image/encoders.h"

namespace rs {
namespace {

constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr std::uint16_t kMetaSetWindowOrg = 0x020B;
constexpr std::uint16_t kMetaSetWindowExt = 0x020C;
constexpr std::uint16_t kMetaStretchDib = 0x0F43;
constexpr std::uint32_t kSrcCopy = 0x00CC0020;
constexpr int kMaxCoordinate = 32767;

// A record: its size in 16-bit words, the function, the parameters.
void PutRecord(std::string& out, std::uint16_t function, const std::string& params, std::uint32_t& max_words) {
  const std::uint32_t words = static_cast<std::uint32_t>(3 + params.size() / 2);
  if (words > max_words) max_words = words;
  PutU32(out, words);
  PutU16(out, function);
  out += params;
}

std::string Points(std::int16_t y, std::int16_t x) {
  std::string p;
  PutI16(p, y);
  PutI16(p, x);
  return p;
}

std::string PlaceableHeader(std::int16_t width, std::int16_t height) {
  std::string h;
  PutU32(h, kPlaceableKey);
  PutU16(h, 0);  // handle, always 0 in a file
  PutI16(h, 0);
  PutI16(h, 0);
  PutI16(h, width);
  PutI16(h, height);
  PutU16(h, 96);  // units per inch
  PutU32(h, 0);
  std::uint16_t checksum = 0;
  for (size_t i = 0; i < h.size(); i += 2) checksum ^= GetU16(h, i);
  PutU16(h, checksum);
  return h;
}

}  // namespace

std::string WritePlaceableWmf(const Image& picture) {
  if (picture.width <= 0 || picture.height <= 0 || picture.width > kMaxCoordinate || picture.height > kMaxCoordinate)
    throw ImageError("a metafile picture must be 1 to 32767 pixels each way");
  const auto w = static_cast<std::int16_t>(picture.width), h = static_cast<std::int16_t>(picture.height);
  const Dib dib = DibFromImage(picture, 24);

  std::string records;
  std::uint32_t max_words = 0;
  PutRecord(records, kMetaSetWindowOrg, Points(0, 0), max_words);
  PutRecord(records, kMetaSetWindowExt, Points(h, w), max_words);
  std::string stretch;
  PutU32(stretch, kSrcCopy);
  PutU16(stretch, 0);  // DIB_RGB_COLORS
  stretch += Points(h, w);  // source height, width
  stretch += Points(0, 0);  // source y, x
  stretch += Points(h, w);  // destination height, width
  stretch += Points(0, 0);  // destination y, x
  stretch += dib.InfoHeader();
  stretch += dib.bits;
  PutRecord(records, kMetaStretchDib, stretch, max_words);
  PutRecord(records, 0, "", max_words);  // end of the metafile

  std::string out = PlaceableHeader(w, h);
  PutU16(out, 1);       // in memory (as opposed to on disk)
  PutU16(out, 9);       // header size in words
  PutU16(out, 0x0300);  // version
  PutU32(out, static_cast<std::uint32_t>(9 + records.size() / 2));
  PutU16(out, 0);  // no objects
  PutU32(out, max_words);
  PutU16(out, 0);
  return out + records;
}

}  // namespace rs
