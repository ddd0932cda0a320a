// Picture views: the embedded PNG, JPEG or BMP at 96 pixels per inch, stretched to the view,
// fitted with its aspect ratio kept (top-left or centred), or at its own size (top-left or
// centred) and clipped to the view. Transparent makes the TransparentColor pixels see-through.
// An enhanced metafile is played by the metafile player at its frame's size, placed the same way;
// a metafile that is malformed shows what it drew before the fault. Played onto the canvas, it
// stays vectors on canvases that keep them (PDF).
#include <algorithm>

#include "engine/draw/canvas_tools.h"
#include "engine/draw/view_decoration.h"
#include "engine/draw/view_drawers.h"
#include "platform/canvas/emf_player.h"
#include "platform/image/picture_decoder.h"

namespace rs::engine {
namespace {

// The key colour's pixels become `replacement`: the view's own fill when it has one (so the
// picture stays opaque and metafiles, which flatten transparency, show the same), else clear.
void ReplaceColor(Image& image, std::uint32_t colorref, std::uint32_t replacement) {
  const Color key = CanvasColor(colorref);
  const std::uint32_t opaque = Argb(255, key.r, key.g, key.b);
  for (std::uint32_t& p : image.pixels)
    if ((p | 0xFF000000u) == opaque) p = replacement;
}

bool HasSolidFill(const TfrxPictureView& view) {
  return view.Fill.FillType == TfrxFillType::ftBrush && view.Fill.Style == TfrxBrushStyle::bsSolid &&
         view.Color != kColorNone;
}

void DrawMetafile(const TfrxPictureView& picture, Canvas& canvas, const RectF& r) {
  try {
    const EmfPlayer player(picture.Picture);
    const RectF frame = player.FramePixels();
    canvas.Save();
    canvas.IntersectClipRect(r);
    try {
      player.Play(canvas, PicturePlacement(picture, frame.Width(), frame.Height(), r));
    } catch (const MetafileError&) {
    }
    canvas.Restore();
  } catch (const MetafileError&) {
  }
}

}  // namespace

RectF PicturePlacement(const TfrxPictureView& view, double w, double h, const RectF& r) {
  if (view.Stretched && !view.KeepAspectRatio) return r;
  double scale = 1;
  if (view.Stretched) scale = std::min(r.Width() / w, r.Height() / h);
  const double dw = w * scale, dh = h * scale;
  if (!view.Center) return {r.left, r.top, r.left + dw, r.top + dh};
  const double left = r.left + (r.Width() - dw) / 2, top = r.top + (r.Height() - dh) / 2;
  return {left, top, left + dw, top + dh};
}

void DrawPictureView(const TfrxPictureView& picture, Canvas& canvas, const RectF& r) {
  DrawShadow(canvas, picture.Frame, r);
  DrawFill(canvas, picture, r);
  if (picture.PictureFormat() == "emf") {
    DrawMetafile(picture, canvas, r);
  } else if (std::optional<Image> image = DecodePicture(picture.Picture); image && !image->Empty()) {
    if (picture.Transparent) {
      const Color fill = CanvasColor(picture.Color);
      ReplaceColor(*image, picture.TransparentColor, HasSolidFill(picture) ? Argb(255, fill.r, fill.g, fill.b) : 0);
    }
    canvas.Save();
    canvas.IntersectClipRect(r);
    canvas.DrawBitmap(PicturePlacement(picture, image->width, image->height, r), *image);
    canvas.Restore();
  }
  DrawFrame(canvas, picture.Frame, r);
}

}  // namespace rs::engine
