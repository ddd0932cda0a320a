/*
 * A TfrxPicture owns one drawing surface, chosen in the constructor: an EMF canvas for pfEMF, or a
 * white raster canvas for the three bitmap formats. Callers draw through GetCanvas, with FillColor
 * and SetTransparentColor as helpers. Release then finishes the surface, encodes it and destroys
 * it. TfrxGraphic carries the resulting bytes with their size, MIME type and file extension.
 * GraphicKindOf maps a stored format word onto its kind.
 */
#include "exports/html5/picture.h"

#include <algorithm>

#include "engine/report_error.h"
#include "platform/canvas/emf_canvas.h"
#include "platform/canvas/raster_canvas.h"
#include "platform/image/encoders.h"

namespace rs::engine {

const char* TfrxGraphic::Mime() const {
  switch (Kind) {
    case TfrxGraphicKind::gkMetafile: return "image/metafile";
    case TfrxGraphicKind::gkBitmap: return "image/bitmap";
    case TfrxGraphicKind::gkPNG: return "image/png";
    case TfrxGraphicKind::gkJPEG: return "image/jpeg";
    default: return "image/unknown";
  }
}

const char* TfrxGraphic::Extension() const {
  switch (Kind) {
    case TfrxGraphicKind::gkMetafile: return ".emf";
    case TfrxGraphicKind::gkBitmap: return ".bmp";
    case TfrxGraphicKind::gkPNG: return ".png";
    case TfrxGraphicKind::gkJPEG: return ".jpg";
    default: return ".pic";
  }
}

TfrxGraphicKind GraphicKindOf(const std::string& picture_format) {
  if (picture_format == "png") return TfrxGraphicKind::gkPNG;
  if (picture_format == "jpeg") return TfrxGraphicKind::gkJPEG;
  if (picture_format == "bmp") return TfrxGraphicKind::gkBitmap;
  return TfrxGraphicKind::gkUnknown;
}

TfrxPicture::TfrxPicture(TfrxPictureFormat format, int width, int height, FontService& fonts)
    : format_(format), width_(std::max(1, width)), height_(std::max(1, height)) {
  switch (format) {
    case TfrxPictureFormat::pfEMF:
      metafile_ = std::make_unique<EmfCanvas>(fonts, width_, height_);
      break;
    case TfrxPictureFormat::pfPNG:
    case TfrxPictureFormat::pfBMP:
    case TfrxPictureFormat::pfJPG:
      raster_ = std::make_unique<RasterCanvas>(fonts, width_, height_, kWhite);
      break;
    default:
      throw ReportError("Unknown picture format");
  }
}

TfrxPicture::~TfrxPicture() = default;

Canvas& TfrxPicture::GetCanvas() {
  // Only one of the two canvases is ever created, so the raster one is used whenever there is no
  // metafile.
  if (metafile_) return *metafile_;
  return *raster_;
}

void TfrxPicture::FillColor(uint32_t bgr) {
  Canvas& c = GetCanvas();
  // Save and Restore around the fill keep the caller's pen and brush. The null pen stops an
  // outline from being drawn over the filled edge.
  c.Save();
  c.SetPen({Color::FromColorRef(bgr), 0, PenStyle::kNull});
  c.SetBrush({Color::FromColorRef(bgr), BrushStyle::kSolid});
  c.DrawRectangle({0, 0, static_cast<double>(width_), static_cast<double>(height_)});
  c.Restore();
}

void TfrxPicture::SetTransparentColor(uint32_t bgr) {
  // For the other formats the call does nothing, since only the PNG branch of Release reads the
  // colour.
  if (format_ == TfrxPictureFormat::pfPNG) transparent_ = bgr;
}

TfrxGraphic TfrxPicture::Release() {
  TfrxGraphic g;
  g.Width = width_;
  g.Height = height_;
  if (metafile_) {
    g.Kind = TfrxGraphicKind::gkMetafile;
    g.Bytes = metafile_->Finish();
    metafile_.reset();
    return g;
  }
  Image image = raster_->ToImage();
  raster_.reset();
  switch (format_) {
    case TfrxPictureFormat::pfPNG:
      // Only pixels that equal the key exactly, fully opaque and with the same RGB, become 0,
      // which is fully transparent. Near colours are left as they are.
      if (transparent_) {
        const Color c = Color::FromColorRef(*transparent_);
        const uint32_t key = Argb(255, c.r, c.g, c.b);
        for (uint32_t& p : image.pixels)
          if (p == key) p = 0;
      }
      g.Kind = TfrxGraphicKind::gkPNG;
      g.Bytes = EncodePng(image);
      break;
    case TfrxPictureFormat::pfBMP:
      g.Kind = TfrxGraphicKind::gkBitmap;
      g.Bytes = EncodeBmp(DibFromImage(image));
      break;
    // pfJPG lands here and is encoded at quality 90.
    default:
      g.Kind = TfrxGraphicKind::gkJPEG;
      g.Bytes = EncodeJpeg(image, 90);
      break;
  }
  return g;
}

}  // namespace rs::engine
