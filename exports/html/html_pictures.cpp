/*
 * Gives the file extension for an HTML picture type and encodes an Image into the bytes of that
 * format. The raster formats use the platform encoders. EMF draws the picture onto a metafile
 * canvas that needs the font service, and WMF wraps it as a placeable metafile.
 */
#include "exports/html/html_pictures.h"

#include "platform/canvas/emf_canvas.h"
#include "platform/canvas/wmf_writer.h"
#include "platform/image/dib.h"
#include "platform/image/encoders.h"

namespace rs::engine {
namespace {

Image OverWhitePaper(const Image& picture) {
  Image out = picture;
  // Each pixel is blended over white and made fully opaque, so the PNG and GIF output has no
  // transparency; the input is left unchanged.
  for (auto& p : out.pixels) p = 0xFF000000u | OverWhite(p);
  return out;
}

constexpr int kJpegQuality = 90;
constexpr const char* kGifComment = "VivoRedevo";

}  // namespace

const char* HtmlPictureExtension(TfrxHTMLPictureType type) {
  switch (type) {
    case TfrxHTMLPictureType::gpPNG: return "png";
    case TfrxHTMLPictureType::gpBMP: return "bmp";
    case TfrxHTMLPictureType::gpJPG: return "jpg";
    case TfrxHTMLPictureType::gpGIF: return "gif";
    case TfrxHTMLPictureType::gpEMF: return "emf";
    case TfrxHTMLPictureType::gpWMF: return "wmf";
  }
  return "png";
}

std::string EncodeHtmlPicture(const Image& picture, TfrxHTMLPictureType type, FontService& fonts) {
  switch (type) {
    case TfrxHTMLPictureType::gpPNG: return EncodePng(OverWhitePaper(picture));
    // BMP is written as a 24-bit DIB, which drops any alpha.
    case TfrxHTMLPictureType::gpBMP: return EncodeBmp(DibFromImage(picture, 24));
    case TfrxHTMLPictureType::gpJPG: return EncodeJpeg(picture, kJpegQuality);
    // GIF needs a palette, so the flattened picture is reduced to a paletted DIB first.
    case TfrxHTMLPictureType::gpGIF: return EncodeGif(PalettedDib(OverWhitePaper(picture)), kGifComment);
    case TfrxHTMLPictureType::gpEMF: {
      EmfCanvas canvas(fonts, picture.width, picture.height);
      // A single bitmap fills the whole canvas at the picture's own pixel size.
      canvas.DrawBitmap(RectF{0, 0, static_cast<double>(picture.width), static_cast<double>(picture.height)}, picture);
      return canvas.Finish();
    }
    case TfrxHTMLPictureType::gpWMF: return WritePlaceableWmf(picture);
  }
  // Reached only for a value outside the listed enum cases, which is encoded as PNG without
  // flattening.
  return EncodePng(picture);
}

}  // namespace rs::engine
