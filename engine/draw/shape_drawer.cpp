// Shape views: outline in the frame's colour, width and style, filled with the view's colour
// (and the fill's hatch).
#include <algorithm>

#include "engine/draw/canvas_tools.h"
#include "engine/draw/view_decoration.h"
#include "engine/draw/view_drawers.h"

namespace rs::engine {
namespace {

// Clamps the radius to half the width and half the height so opposite corners never overlap: r
// 40×20 with radius 15 gives radius 10, making the short sides full half circles. The path runs
// clockwise from the start of the top edge, with one cubic curve per corner.
Path RoundRectangle(const RectF& r, double radius) {
  radius = std::min({radius, r.Width() / 2, r.Height() / 2});
  const double k = radius * 0.5523;  // Bézier handle of a quarter circle
  Path p;
  p.MoveTo({r.left + radius, r.top}).LineTo({r.right - radius, r.top});
  p.CurveTo({r.right - radius + k, r.top}, {r.right, r.top + radius - k}, {r.right, r.top + radius});
  p.LineTo({r.right, r.bottom - radius});
  p.CurveTo({r.right, r.bottom - radius + k}, {r.right - radius + k, r.bottom}, {r.right - radius, r.bottom});
  p.LineTo({r.left + radius, r.bottom});
  p.CurveTo({r.left + radius - k, r.bottom}, {r.left, r.bottom - radius + k}, {r.left, r.bottom - radius});
  p.LineTo({r.left, r.top + radius});
  p.CurveTo({r.left, r.top + radius - k}, {r.left + radius - k, r.top}, {r.left + radius, r.top});
  return p.Close();
}

// The first point starts the path and each later one adds a straight edge; Close joins the last
// point back to the first, so callers list each corner only once.
Path Polygon(std::initializer_list<PointF> points) {
  Path p;
  bool first = true;
  for (PointF pt : points) {
    if (first) p.MoveTo(pt);
    else p.LineTo(pt);
    first = false;
  }
  return p.Close();
}

// The outline of a closed shape; the diagonals are open lines.
Path ShapePath(const TfrxShapeView& shape, const RectF& r) {
  const double cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  switch (shape.Shape) {
    case TfrxShapeKind::skRoundRectangle: {
      // A positive Curve is doubled to give the radius; otherwise the radius is a quarter of the
      // shorter side, so 80×40 gives 10.
      const double radius = shape.Curve > 0 ? shape.Curve * 2.0 : std::min(r.Width(), r.Height()) / 4;
      return RoundRectangle(r, radius);
    }
    case TfrxShapeKind::skTriangle: return Polygon({{cx, r.top}, {r.right, r.bottom}, {r.left, r.bottom}});
    case TfrxShapeKind::skDiamond: return Polygon({{cx, r.top}, {r.right, cy}, {cx, r.bottom}, {r.left, cy}});
    // Any kind not matched above gets the plain rectangle outline.
    default: return Polygon({{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}});
  }
}

}  // namespace

void DrawShapeView(const TfrxShapeView& shape, Canvas& canvas, const RectF& r) {
  canvas.Save();
  const bool has_pen = shape.Frame.Color != kColorNone && shape.Frame.Width > 0;
  Pen pen = FramePen(shape.Frame.Color, shape.Frame.Width, shape.Frame.Style);
  // A miter join keeps the corners of the triangle and diamond sharp rather than rounded.
  pen.join = LineJoin::kMiter;
  // Diagonals are open lines with no fill: only the pen draws them, and nothing is drawn when
  // there is no pen.
  if (shape.Shape == TfrxShapeKind::skDiagonal1 || shape.Shape == TfrxShapeKind::skDiagonal2) {
    if (has_pen) {
      canvas.SetPen(pen);
      // skDiagonal1 rises from bottom left to top right; skDiagonal2 falls from top left to bottom
      // right.
      if (shape.Shape == TfrxShapeKind::skDiagonal1) canvas.DrawLine({r.left, r.bottom}, {r.right, r.top});
      else canvas.DrawLine({r.left, r.top}, {r.right, r.bottom});
    }
    canvas.Restore();
    return;
  }
  // A null pen keeps the fill passes from stroking; the outline is stroked once, at the end, with
  // the frame pen.
  canvas.SetPen({kBlack, 0, PenStyle::kNull});
  const bool solid = shape.Fill.Style != TfrxBrushStyle::bsClear;
  auto paint = [&](PathPaint how) {
    if (shape.Shape == TfrxShapeKind::skEllipse) {
      // DrawEllipse takes no paint mode, so the brush is cleared for the stroke pass to keep it
      // from painting over the hatch.
      if (how == PathPaint::kStroke) canvas.SetBrush({kWhite, BrushStyle::kClear});
      canvas.DrawEllipse(r);
    } else {
      canvas.DrawPath(ShapePath(shape, r), how);
    }
  };
  // Layers go colour, then hatch in Fill.ForeColor, then outline, so the hatch shows over the
  // colour and the outline over both; a clear fill style skips the colour.
  if (solid && shape.Color != kColorNone) {
    canvas.SetBrush({CanvasColor(shape.Color), BrushStyle::kSolid});
    paint(PathPaint::kFill);
  }
  const BrushStyle hatch = CanvasBrushStyle(shape.Fill.Style);
  // Styles that map to solid or clear have no hatch pass.
  if (hatch != BrushStyle::kSolid && hatch != BrushStyle::kClear) {
    canvas.SetBrush({CanvasColor(shape.Fill.ForeColor), hatch});
    paint(PathPaint::kFill);
  }
  if (has_pen) {
    canvas.SetPen(pen);
    paint(PathPaint::kStroke);
  }
  canvas.Restore();
}

}  // namespace rs::engine
