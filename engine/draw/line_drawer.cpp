// Line views: the frame's colour, width and style; arrow heads ArrowLength long along the line
// and 2 × ArrowWidth across, filled (ArrowSolid) or as two strokes.
#include <cmath>

#include "engine/draw/canvas_tools.h"
#include "engine/draw/view_drawers.h"

namespace rs::engine {
namespace {

// The head lies along the unit vector from tail to tip. With tail (0, 0), tip (100, 0),
// ArrowLength 10 and ArrowWidth 4, back is (90, 0), left is (90, 4) and right is (90, −4). A
// zero-length line draws no head.
void DrawArrow(const TfrxLineView& line, Canvas& c, PointF tail, PointF tip) {
  const double dx = tip.x - tail.x, dy = tip.y - tail.y;
  const double length = std::hypot(dx, dy);
  if (length == 0) return;
  const double ux = dx / length, uy = dy / length;
  const PointF back{tip.x - ux * line.ArrowLength, tip.y - uy * line.ArrowLength};
  const PointF left{back.x - uy * line.ArrowWidth, back.y + ux * line.ArrowWidth};
  const PointF right{back.x + uy * line.ArrowWidth, back.y - ux * line.ArrowWidth};
  if (line.ArrowSolid) {
    // A solid head is filled in the pen's colour, which DrawLineView has set to the frame colour.
    c.SetBrush({c.CurrentPen().color, BrushStyle::kSolid});
    const PointF head[] = {tip, left, right};
    c.DrawPolygon(head);
  } else {
    const PointF head[] = {left, tip, right};
    c.DrawPolyline(head);
  }
}

}  // namespace

void DrawLineView(const TfrxLineView& line, Canvas& canvas, PointF from, PointF to) {
  // A line with no frame colour draws nothing, not even its arrows.
  if (line.Frame.Color == kColorNone) return;
  canvas.Save();
  Pen pen = FramePen(line.Frame.Color, line.Frame.Width, line.Frame.Style);
  // Square caps carry solid lines half the pen width past their ends; dashed lines end flat.
  pen.cap = pen.style == PenStyle::kSolid ? LineCap::kSquare : LineCap::kFlat;
  canvas.SetPen(pen);
  canvas.DrawLine(from, to);
  // Heads are always stroked solid with mitered corners, even on a dashed line.
  Pen head = pen;
  head.style = PenStyle::kSolid;
  head.join = LineJoin::kMiter;
  canvas.SetPen(head);
  if (line.ArrowEnd) DrawArrow(line, canvas, from, to);
  // Swapping tail and tip points the start arrow back at the start point.
  if (line.ArrowStart) DrawArrow(line, canvas, to, from);
  canvas.Restore();
}

}  // namespace rs::engine
