// The abstract drawing surface that report objects paint on. Two implementations exist: a raster
// canvas (raster_canvas.h) and a metafile canvas that records EMF records (emf_canvas.h).
//
// Model: GDI-like. The canvas holds a current pen, brush, font, fill rule and world transform
// (user units -> canvas units); closed figures are filled with the brush, then outlined with the
// pen; PenStyle::kNull and BrushStyle::kClear switch either off. Save() and Restore() keep and
// bring back all of that plus the clip region. Text is shaped by the font service, with
// fallback fonts run by run, so every canvas places the same glyphs at the same places.
//
// Thread safety: a canvas is used by one thread at a time.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "platform/canvas/drawing_tools.h"
#include "platform/canvas/geometry.h"
#include "platform/canvas/path.h"
#include "platform/fonts/text_shaper.h"

namespace rs {

class FontService;
struct Image;

// One shaped run ready to draw: glyph origins on the baseline, in user units.
struct PlacedGlyphRun {
  const GlyphRun& run;
  std::string_view text;       // the whole line the run was shaped from
  const Font& font;
  std::vector<PointF> origins; // one per glyph of run.glyphs
  PointF start;                // pen position where the run begins (left end of its baseline)
};

// Vertical extent of one line of text in a font, in user units (the face's Windows cell).
struct TextLineMetrics {
  double ascent = 0;
  double descent = 0;
  double Height() const { return ascent + descent; }
};

class Canvas {
 public:
  explicit Canvas(FontService& fonts) : fonts_(fonts) {}
  virtual ~Canvas() = default;
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  FontService& Fonts() const { return fonts_; }

  void SetPen(const Pen& pen) { state_.pen = pen; }
  void SetBrush(const Brush& brush) { state_.brush = brush; }
  void SetFont(const Font& font) { state_.font = font; }
  void SetFillRule(FillRule rule) { state_.fill_rule = rule; }
  const Pen& CurrentPen() const { return state_.pen; }
  const Brush& CurrentBrush() const { return state_.brush; }
  const Font& CurrentFont() const { return state_.font; }
  FillRule CurrentFillRule() const { return state_.fill_rule; }

  // The world transform from user units to canvas units (replaces the current one).
  void SetTransform(const Matrix& m);
  const Matrix& Transform() const { return state_.transform; }

  // Push and pop the state and the clip region; unbalanced Restore() calls are ignored.
  void Save();
  void Restore();

  // Narrows the clip region to its intersection with the union of the rectangles (user units).
  virtual void IntersectClip(const std::vector<RectF>& region) = 0;
  void IntersectClipRect(const RectF& r) { IntersectClip({r}); }
  // Removes every clip, including clips set before the last Save().
  virtual void ResetClip() = 0;

  void DrawLine(PointF from, PointF to) { DrawPolyline(std::vector<PointF>{from, to}); }
  virtual void DrawPolyline(std::span<const PointF> points) = 0;
  virtual void DrawPolygon(std::span<const PointF> points) = 0;
  virtual void DrawRectangle(const RectF& r) = 0;
  virtual void DrawEllipse(const RectF& bounds) = 0;
  // Outline of part of the ellipse in `bounds`: from `start` degrees counter-clockwise from the
  // 3 o'clock direction, over `sweep` degrees (negative: clockwise). Never filled.
  virtual void DrawArc(const RectF& bounds, double start, double sweep) = 0;
  virtual void DrawPath(const Path& path, PathPaint paint) = 0;
  // The picture stretched to fill `dest` (user units).
  virtual void DrawBitmap(const RectF& dest, const Image& image) = 0;

  // One line of text with the current font. `top_left` is the top of the text's cell (ascent above
  // the baseline) at its left end; a font angle turns the line about that point. With `clip`, only
  // what lies inside the rectangle shows. Returns the advance width of the line.
  double DrawText(PointF top_left, std::string_view utf8, const RectF* clip = nullptr,
                  TextDirection direction = TextDirection::kAuto);
  // Glyphs already shaped and placed (a metafile player replaying recorded text), in the run's
  // font, size and colour; `clip` as for DrawText.
  void DrawGlyphs(const PlacedGlyphRun& run, const RectF* clip = nullptr) { DrawGlyphRun(run, clip); }
  // Like DrawText with the same shaping, without drawing.
  double MeasureText(std::string_view utf8, TextDirection direction = TextDirection::kAuto) const;
  TextLineMetrics LineMetrics() const;

 protected:
  struct State {
    Pen pen;
    Brush brush;
    Font font;
    FillRule fill_rule = FillRule::kEvenOdd;
    Matrix transform;
  };
  const State& CurrentState() const { return state_; }

  virtual void OnTransformChanged() {}
  virtual void OnSave() = 0;
  virtual void OnRestore() = 0;
  virtual void DrawGlyphRun(const PlacedGlyphRun& run, const RectF* clip) = 0;

 private:
  void DrawDecorations(const ShapedText& shaped, PointF baseline, const RectF* clip);
  // The text shaped in the current font: memos measure a line and then draw it, and the second
  // shaping is the first one's result.
  const ShapedText& Shaped(std::string_view utf8, TextDirection direction) const;

  struct ShapedCache {
    bool valid = false;
    Font font;
    std::string text;
    TextDirection direction = TextDirection::kAuto;
    ShapedText shaped;
  };

  FontService& fonts_;
  mutable ShapedCache shaped_;
  State state_;
  std::vector<State> saved_;
};

}  // namespace rs
