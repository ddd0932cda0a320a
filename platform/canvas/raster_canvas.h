// A canvas that paints into an in-memory picture with Cairo: antialiased shapes, text through
// cairo-ft with the glyphs and positions of the shared shaper. Canvas units are pixels.
#pragma once

#include "platform/canvas/canvas.h"
#include "platform/image/image.h"

struct _cairo;
struct _cairo_surface;

namespace rs {

class RasterCanvas : public Canvas {
 public:
  // A width × height picture filled with `background`. Sizes below 1 become 1; a size the
  // rasteriser or the memory cannot hold raises std::runtime_error.
  RasterCanvas(FontService& fonts, int width, int height, Color background = kWhite);
  ~RasterCanvas() override;

  int Width() const { return width_; }
  int Height() const { return height_; }
  // The picture as drawn so far.
  Image ToImage() const;

  void IntersectClip(const std::vector<RectF>& region) override;
  void ResetClip() override;
  void DrawPolyline(std::span<const PointF> points) override;
  void DrawPolygon(std::span<const PointF> points) override;
  void DrawRectangle(const RectF& r) override;
  void DrawEllipse(const RectF& bounds) override;
  void DrawArc(const RectF& bounds, double start, double sweep) override;
  void DrawPath(const Path& path, PathPaint paint) override;
  void DrawBitmap(const RectF& dest, const Image& image) override;

 protected:
  void OnTransformChanged() override;
  void OnSave() override;
  void OnRestore() override;
  void DrawGlyphRun(const PlacedGlyphRun& run, const RectF* clip) override;

 private:
  void AddEllipse(const RectF& bounds);
  void FillAndStroke(bool fill, bool stroke);
  void Fill();
  void Stroke();

  int width_;
  int height_;
  _cairo_surface* surface_;
  _cairo* cr_;
};

}  // namespace rs
