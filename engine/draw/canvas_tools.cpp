/*
 * Maps the report model's fonts, frame styles, brush styles and colours onto the canvas's Font,
 * Pen and BrushStyle types, and blends colours and normalises view rectangles.
 */
#include "engine/draw/canvas_tools.h"

#include <algorithm>
#include <cmath>

namespace rs::engine {

Font CanvasFont(const TfrxFont& font) {
  Font f;
  f.family = font.Name;
  f.height = font.HeightPx();
  f.bold = font.Bold();
  f.italic = font.Italic();
  // Underline and strikeout come from bits of Style, and bold and italic from the font's own
  // accessors.
  f.underline = (font.Style & fsUnderline) != 0;
  f.strikeout = (font.Style & fsStrikeOut) != 0;
  f.charset = static_cast<std::uint8_t>(font.Charset);
  f.color = CanvasColor(font.Color);
  return f;
}

Pen FramePen(std::uint32_t color, double width, TfrxFrameStyle style) {
  Pen pen;
  pen.color = CanvasColor(color);
  pen.width = width;
  pen.cap = LineCap::kFlat;
  pen.join = LineJoin::kMiter;
  switch (style) {
    case TfrxFrameStyle::fsDash: pen.style = PenStyle::kDash; break;
    case TfrxFrameStyle::fsDot:
    case TfrxFrameStyle::fsAltDot:
    case TfrxFrameStyle::fsSquare: pen.style = PenStyle::kDot; break;
    case TfrxFrameStyle::fsDashDot: pen.style = PenStyle::kDashDot; break;
    case TfrxFrameStyle::fsDashDotDot: pen.style = PenStyle::kDashDotDot; break;
    // Solid, fsDouble and any other style get a square cap, so solid frame lines overlap at
    // corners. Patterned lines keep flat caps.
    default: pen.style = PenStyle::kSolid; pen.cap = LineCap::kSquare; break;
  }
  return pen;
}

BrushStyle CanvasBrushStyle(TfrxBrushStyle style) {
  switch (style) {
    case TfrxBrushStyle::bsClear: return BrushStyle::kClear;
    case TfrxBrushStyle::bsHorizontal: return BrushStyle::kHorizontal;
    case TfrxBrushStyle::bsVertical: return BrushStyle::kVertical;
    case TfrxBrushStyle::bsFDiagonal: return BrushStyle::kForwardDiagonal;
    case TfrxBrushStyle::bsBDiagonal: return BrushStyle::kBackwardDiagonal;
    case TfrxBrushStyle::bsCross: return BrushStyle::kCross;
    case TfrxBrushStyle::bsDiagCross: return BrushStyle::kDiagonalCross;
    default: return BrushStyle::kSolid;
  }
}

Color Blend(Color from, Color to, double t) {
  t = std::clamp(t, 0.0, 1.0);
  // The uint8_t values are promoted to int, so b - a may be negative. Blending 0 toward 255 at
  // t=0.35 gives lround(89.25) = 89.
  auto mix = [t](std::uint8_t a, std::uint8_t b) { return static_cast<std::uint8_t>(std::lround(a + (b - a) * t)); };
  return {mix(from.r, to.r), mix(from.g, to.g), mix(from.b, to.b)};
}

RectF ViewRect(double left, double top, double width, double height) {
  RectF r{left, top, left + width, top + height};
  // A negative width or height flips the edges: left 10 with width -4 gives 6..10.
  if (r.right < r.left) std::swap(r.left, r.right);
  if (r.bottom < r.top) std::swap(r.top, r.bottom);
  return r;
}

}  // namespace rs::engine
