// TfrxPicture: a drawing surface that turns into a finished picture of one format (PNG, EMF,
// BMP or JPEG), and TfrxGraphic, the finished picture's bytes with what a page needs to link it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/canvas/canvas.h"

namespace rs {
class FontService;
class RasterCanvas;
class EmfCanvas;
}  // namespace rs

namespace rs::engine {

enum class TfrxPictureFormat { pfPNG, pfEMF, pfBMP, pfJPG };

enum class TfrxGraphicKind { gkMetafile, gkBitmap, gkPNG, gkJPEG, gkUnknown };

struct TfrxGraphic {
  TfrxGraphicKind Kind = TfrxGraphicKind::gkUnknown;
  std::string Bytes;
  int Width = 0, Height = 0;  // pixels
  const char* Mime() const;
  const char* Extension() const;  // with the dot
  bool Empty() const { return Bytes.empty() || Width <= 0 || Height <= 0; }
};

// The graphic kind of stored picture bytes ("png", "jpeg", "bmp"), gkUnknown otherwise.
TfrxGraphicKind GraphicKindOf(const std::string& picture_format);

class TfrxPicture {
 public:
  // Raises "Unknown picture format" for a value outside the enumeration.
  TfrxPicture(TfrxPictureFormat format, int width, int height, FontService& fonts);
  ~TfrxPicture();
  TfrxPicture(const TfrxPicture&) = delete;
  TfrxPicture& operator=(const TfrxPicture&) = delete;

  Canvas& GetCanvas();
  void FillColor(uint32_t bgr);
  // PNG only: pixels of this colour become see-through, so the page shows under the object.
  void SetTransparentColor(uint32_t bgr);
  // The finished picture; the surface cannot be drawn on afterwards.
  TfrxGraphic Release();

 private:
  TfrxPictureFormat format_;
  int width_, height_;
  std::unique_ptr<RasterCanvas> raster_;
  std::unique_ptr<EmfCanvas> metafile_;
  std::optional<uint32_t> transparent_;
};

}  // namespace rs::engine
