// Check boxes: the mark of CheckStyle (checked) or UncheckStyle in CheckColor, in a square
// centred in the view.
#include <algorithm>

#include "engine/draw/canvas_tools.h"
#include "engine/draw/view_decoration.h"
#include "engine/draw/view_drawers.h"

namespace rs::engine {
namespace {

// Points are fractions of the box width, and the box is square, so one side length serves both
// axes: for a box of side 20, the tick runs from (4, 10) through (8.4, 15) to (16, 5) relative to
// the box's top-left corner. A style not listed in the switch draws no mark.
void DrawMark(Canvas& c, TfrxCheckStyle style, const RectF& box) {
  const double s = box.Width();
  auto at = [&](double fx, double fy) { return PointF{box.left + s * fx, box.top + s * fy}; };
  switch (style) {
    case TfrxCheckStyle::csCheck: {
      const PointF tick[] = {at(0.2, 0.5), at(0.42, 0.75), at(0.8, 0.25)};
      c.DrawPolyline(tick);
      break;
    }
    case TfrxCheckStyle::csCross:
    case TfrxCheckStyle::csLineCross:
      c.DrawLine(at(0.2, 0.2), at(0.8, 0.8));
      c.DrawLine(at(0.8, 0.2), at(0.2, 0.8));
      break;
    case TfrxCheckStyle::csPlus:
      c.DrawLine(at(0.5, 0.2), at(0.5, 0.8));
      c.DrawLine(at(0.2, 0.5), at(0.8, 0.5));
      break;
  }
}

}  // namespace

void DrawCheckBoxView(const TfrxCheckBoxView& check, Canvas& canvas, const RectF& r) {
  DrawShadow(canvas, check.Frame, r);
  DrawFill(canvas, check, r);
  // The mark box is the largest square centred in the view: a 100 × 40 view at (0, 0) gives side
  // 40 and box {30, 0, 70, 40}.
  const double side = std::min(r.Width(), r.Height());
  const RectF box{r.left + (r.Width() - side) / 2, r.top + (r.Height() - side) / 2,
                  r.left + (r.Width() + side) / 2, r.top + (r.Height() + side) / 2};
  const TfrxCheckStyle style = check.Checked ? check.CheckStyle : check.UncheckStyle;
  // csLineCross is the thin variant of the cross.
  const double width = side / (style == TfrxCheckStyle::csLineCross ? 16 : 8);
  // The pen is set between Save and Restore so the mark's colour and width, side/8 (5 for side 40)
  // or side/16 for csLineCross, don't carry over into DrawFrame.
  canvas.Save();
  canvas.SetPen({CanvasColor(check.CheckColor), width, PenStyle::kSolid, LineCap::kRound, LineJoin::kRound});
  DrawMark(canvas, style, box);
  canvas.Restore();
  DrawFrame(canvas, check.Frame, r);
}

}  // namespace rs::engine
