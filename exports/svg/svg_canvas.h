// SvgCanvas: a canvas that writes what is drawn on it as SVG elements. The metafile player plays a
// view's vector picture onto it (emf_to_svg.h), so the SVG shows what every other canvas shows.
//
// One element per drawing call, in canvas units (the SVG's user units): lines as polyline,
// closed figures as polygon, rect or ellipse, paths as path, pictures as image (PNG data), text
// as text elements whose characters sit exactly where the layout put them. Coordinates are
// mapped through the canvas transform and written as plain numbers (never with a unit, never
// non-finite); a transform that turns or shears is kept on the element as a matrix instead where
// the shape would not survive the mapping (rectangles, ellipses, text, pictures).
//
// Styles are not written on the elements: fill, stroke and font go into a CSS registry (TfrxCSS)
// and each element carries the class it returns, so equal styles share one class. Hatch brushes
// fill with patterns, clip regions become clip paths (a clip inside a clip is their intersection)
// carried by the elements' clip-path attributes. Ids come from the process-wide SVG id source.
//
// Text that arrives as glyph numbers only (no characters) is written as the glyphs' outlines.
// Thread safety: one canvas per thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/canvas/canvas.h"

namespace rs::engine {

class TfrxCSS;

class SvgCanvas final : public Canvas {
 public:
  struct Options {
    bool formatted = false;         // CR LF after every element
    bool force_miter_join = false;  // every stroke joins with miter
  };

  // `css` receives the styles; not owned, must outlive the canvas.
  SvgCanvas(FontService& fonts, TfrxCSS& css, const Options& options);
  SvgCanvas(FontService& fonts, TfrxCSS& css) : SvgCanvas(fonts, css, Options{}) {}

  // The elements written so far.
  const std::string& Markup() const { return out_; }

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
  void OnSave() override;
  void OnRestore() override;
  void DrawGlyphRun(const PlacedGlyphRun& run, const RectF* clip) override;

 private:
  // What an element paints, as bits: fill with the brush, stroke with the pen, text colour.
  enum Paint { kFill = 1, kStroke = 2, kText = 4 };

  std::string StyleClass(int paint, const Font* font = nullptr);
  std::string FillValue();
  void AddStroke(class TfrxCSSStyle& style) const;
  double DeviceLength(double length) const;
  // ' class="sN"' and the clip in force.
  std::string Common(int paint, const Font* font = nullptr);
  void Element(std::string_view text);
  void AppendPoint(std::string& out, PointF p) const;
  std::string PathData(const Path& path) const;
  void WriteText(const PlacedGlyphRun& run);
  void WriteOutlines(const PlacedGlyphRun& run);

  TfrxCSS& css_;
  Options options_;
  std::string out_;
  std::string clip_id_;  // the clip path in force, empty for none
  std::vector<std::string> saved_clips_;
};

}  // namespace rs::engine
