/*
 * Keeps the drawing state that every canvas shares and lays out text for them. Save and Restore
 * copy the whole State onto a stack and then call the subclass hooks, so a subclass mirrors the
 * same push and pop. Text goes through Shaped, a one-entry cache keyed on font, text and
 * direction; DrawText turns the shaped runs into glyph origins for the subclass's DrawGlyphRun,
 * then draws underline and strike-out with the ordinary rectangle call.
 */
#include "platform/canvas/canvas.h"

#include "platform/fonts/font_service.h"

namespace rs {

void Canvas::SetTransform(const Matrix& m) {
  state_.transform = m;
  OnTransformChanged();
}

void Canvas::Save() {
  saved_.push_back(state_);
  OnSave();
}

void Canvas::Restore() {
  // OnRestore is skipped as well, so a subclass's own stack stays the same depth as saved_.
  if (saved_.empty()) return;
  state_ = saved_.back();
  saved_.pop_back();
  OnRestore();
}

TextLineMetrics Canvas::LineMetrics() const {
  const Font& font = state_.font;
  const FontMetrics& m = fonts_.Resolve(font.Request()).face->Metrics();
  // Converts font units to canvas units: height 13.333 over 2048 units per em with win_ascent 1854
  // gives an ascent of about 12.07.
  double scale = font.height / m.units_per_em;
  return {m.win_ascent * scale, m.win_descent * scale};
}

const ShapedText& Canvas::Shaped(std::string_view utf8, TextDirection direction) const {
  const Font& font = state_.font;
  if (!shaped_.valid || shaped_.direction != direction || shaped_.text != utf8 || !(shaped_.font == font)) {
    shaped_.shaped = ShapeText(fonts_, font.Request(), utf8, font.height, direction);
    shaped_.font = font;
    shaped_.text.assign(utf8);
    shaped_.direction = direction;
    shaped_.valid = true;
  }
  return shaped_.shaped;
}

double Canvas::MeasureText(std::string_view utf8, TextDirection direction) const {
  return Shaped(utf8, direction).width;
}

double Canvas::DrawText(PointF top_left, std::string_view utf8, const RectF* clip, TextDirection direction) {
  const Font font = state_.font;
  // Taken out of the cache while drawing (a canvas's drawing might shape other text), put back
  // afterwards unless something else was shaped meanwhile.
  Shaped(utf8, direction);
  ShapedText shaped = std::move(shaped_.shaped);
  // Invalidated so that any shaping during drawing reshapes rather than returning the moved-from
  // result.
  shaped_.valid = false;
  bool turned = font.angle != 0;
  if (turned) {
    Save();
    // Translate top_left to the origin, rotate, translate back, then compose with the current
    // transform, so the line turns about its own top-left point.
    Matrix about = Matrix::Translation(-top_left.x, -top_left.y)
                       .Then(Matrix::Rotation(font.angle))
                       .Then(Matrix::Translation(top_left.x, top_left.y));
    SetTransform(about.Then(state_.transform));
  }
  // The baseline lies one ascent below the top of the cell in the current font; the rotation set
  // above does not change LineMetrics.
  PointF baseline{top_left.x, top_left.y + LineMetrics().ascent};
  double pen = baseline.x;
  for (const GlyphRun& run : shaped.runs) {
    PlacedGlyphRun placed{run, utf8, font, {}, {pen, baseline.y}};
    placed.origins.reserve(run.glyphs.size());
    for (const ShapedGlyph& g : run.glyphs) {
      // Each glyph sits at the pen plus its shaping offsets, with the y offset subtracted; only
      // x_advance moves the pen, so runs continue where the previous run ended.
      placed.origins.push_back({pen + g.x_offset, baseline.y - g.y_offset});
      pen += g.x_advance;
    }
    if (!run.glyphs.empty()) DrawGlyphRun(placed, clip);
  }
  // Drawn before the rotation is undone, so the bars turn together with the glyphs.
  if (font.underline || font.strikeout) DrawDecorations(shaped, baseline, clip);
  if (turned) Restore();
  const double width = shaped.width;
  // Put back only if no nested shaping refilled the cache meanwhile.
  if (!shaped_.valid) {
    shaped_.shaped = std::move(shaped);
    shaped_.valid = true;
  }
  return width;
}

// Underline and strike-out are filled bars measured from the requested face, drawn the same way
// on every canvas.
void Canvas::DrawDecorations(const ShapedText& shaped, PointF baseline, const RectF* clip) {
  const Font font = state_.font;
  const FontMetrics& m = fonts_.Resolve(font.Request()).face->Metrics();
  double scale = font.height / m.units_per_em;
  // Save and Restore undo the clip, pen and brush changes made for the bars.
  Save();
  if (clip) IntersectClipRect(*clip);
  SetPen({font.color, 0, PenStyle::kNull});
  SetBrush({font.color, BrushStyle::kSolid});
  auto bar = [&](int top_units, int thickness_units) {
    // Positions are measured upward from the baseline; an underline_position of -200 at a scale of
    // 0.0065 puts the bar's top 1.3 units below it.
    double top = baseline.y - top_units * scale;
    DrawRectangle({baseline.x, top, baseline.x + shaped.width, top + std::max(1.0, thickness_units * scale)});
  };
  if (font.underline) bar(m.underline_position, m.underline_thickness);
  // The top is position plus thickness so that the bar reaches down to the strike-out position:
  // position 500 and thickness 100 at scale 0.01 give a bar from 6 to 5 units above the baseline.
  if (font.strikeout) bar(m.strikeout_position + m.strikeout_thickness, m.strikeout_thickness);
  Restore();
}

}  // namespace rs
