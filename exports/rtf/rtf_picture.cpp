/*
 * Builds RTF picture groups, with bitmaps written as PNG, JPEG or a Windows metafile and EMF bytes
 * passed as they are. Group wraps each in a \pict group whose hexadecimal body comes from
 * AppendRtfHex, and Number rounds every size half to even.
 */
#include "exports/rtf/rtf_picture.h"

#include "engine/rounding.h"
#include "platform/canvas/emf_player.h"
#include "platform/canvas/wmf_writer.h"
#include "platform/image/encoders.h"

namespace rs::engine {
namespace {

constexpr int kJpegQuality = 90;
constexpr size_t kHexBytesPerLine = 64;
constexpr size_t kPlaceableHeaderSize = 22;  // RTF takes a metafile without its placeable header
// 1440 / 96 = 15, so a 100-pixel-wide image gets \picwgoal1500.
constexpr double kTwipsPerPixel = 15;        // 1440 twips per inch, 96 pixels per inch
constexpr double kHimetricPerPixel = 2540.0 / 96;

Image OverWhitePaper(const Image& picture) {
  Image out = picture;
  // Each pixel goes through OverWhite and gets a full alpha byte, so the encoded PNG or JPEG is
  // opaque.
  for (auto& p : out.pixels) p = 0xFF000000u | OverWhite(p);
  return out;
}

std::string Number(const char* word, double value) { return word + std::to_string(RoundHalfEven(value)); }

std::string Group(const std::string& words, std::string_view bytes) {
  std::string out = "{\\pict" + words + "\r\n";
  AppendRtfHex(out, bytes);
  return out + "}";
}

}  // namespace

void AppendRtfHex(std::string& out, std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out.reserve(out.size() + bytes.size() * 2 + bytes.size() / kHexBytesPerLine * 2 + 2);
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    out += kHex[b >> 4];
    out += kHex[b & 15];
    // A line ends after every 64th byte and after the last, so 130 bytes give lines of 64, 64 and
    // 2 bytes; empty input appends nothing.
    if ((i + 1) % kHexBytesPerLine == 0 || i + 1 == bytes.size()) out += "\r\n";
  }
}

std::string RtfBitmapPicture(const Image& image, TfrxRTFPictureType type) {
  if (image.Empty()) return {};
  const std::string goal = Number("\\picwgoal", image.width * kTwipsPerPixel) + Number("\\pichgoal", image.height * kTwipsPerPixel);
  const std::string scale = "\\picscalex98\\picscaley98\\piccropl0\\piccropr0\\piccropt0\\piccropb0";
  if (type == TfrxRTFPictureType::gpBMP) {
    // The BMP form embeds a placeable metafile without its first 22 bytes, and \picw and \pich are
    // in hundredths of a millimetre: a 96-pixel width gives 2540.
    const std::string wmf = WritePlaceableWmf(image);
    return Group("\\wmetafile8" + Number("\\picw", image.width * kHimetricPerPixel) +
                     Number("\\pich", image.height * kHimetricPerPixel) + goal + "\\picbmp\\picbpp24",
                 std::string_view(wmf).substr(kPlaceableHeaderSize));
  }
  const std::string pixels = Number("\\picw", image.width) + Number("\\pich", image.height);
  if (type == TfrxRTFPictureType::gpJPG)
    return Group(pixels + goal + scale + "\\jpegblip", EncodeJpeg(OverWhitePaper(image), kJpegQuality));
  return Group(pixels + goal + scale + "\\pngblip", EncodePng(OverWhitePaper(image)));
}

std::string RtfMetafilePicture(std::string_view emf) {
  RectL frame;
  // A metafile whose header cannot be read, or whose frame has no width or height, gives an empty
  // string and so no picture.
  try {
    frame = EmfPlayer(emf).Header().frame;
  } catch (const MetafileError&) {
    return {};
  }
  const double width = static_cast<double>(frame.right) - frame.left;
  const double height = static_cast<double>(frame.bottom) - frame.top;
  if (width <= 0 || height <= 0) return {};
  constexpr double kTwipsPerHimetric = 1440.0 / 2540;
  return Group(Number("\\picw", width) + Number("\\pich", height) + Number("\\picwgoal", width * kTwipsPerHimetric) +
                   Number("\\pichgoal", height * kTwipsPerHimetric) +
                   "\\picscalex98\\picscaley98\\piccropl0\\piccropr0\\piccropt0\\piccropb0\\emfblip",
               emf);
}

}  // namespace rs::engine
