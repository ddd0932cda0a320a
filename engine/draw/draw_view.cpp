/*
 * Draws a view on a canvas by its dynamic type and finds the page area that drawing covers. Draw
 * saves the canvas and puts the caller's scale and offset in front of the canvas's own transform.
 * It then builds the view's rectangle from its absolute position and hands it to the drawer for
 * the first matching view type, and restores the canvas afterwards. GetRealBounds uses the same
 * LineStart and LineEnd as Draw, so a line's bounds follow the line that is drawn.
 */
#include "engine/draw/draw_view.h"

#include <algorithm>

#include "engine/draw/canvas_tools.h"
#include "engine/draw/view_decoration.h"
#include "engine/draw/view_drawers.h"

namespace rs::engine {
namespace {

// A line view runs from its absolute top-left corner to the point Width and Height away; a Height
// of 0 gives a horizontal line.
PointF LineStart(const TfrxView& v) { return {v.AbsLeft(), v.AbsTop()}; }
PointF LineEnd(const TfrxView& v) { return {v.AbsLeft() + v.Width, v.AbsTop() + v.Height}; }

}  // namespace

void Draw(const TfrxView& view, Canvas& canvas, double ScaleX, double ScaleY, double OffsetX, double OffsetY) {
  canvas.Save();
  // A point p becomes p × Scale + Offset before the canvas's own transform applies: with Scale 2
  // and Offset (0, 300), a view at (10, 20) lands at (20, 340).
  canvas.SetTransform(Matrix::Scaling(ScaleX, ScaleY).Then(Matrix::Translation(OffsetX, OffsetY)).Then(canvas.Transform()));
  const RectF r = ViewRect(view.AbsLeft(), view.AbsTop(), view.Width, view.Height);
  // The first cast that succeeds picks the drawer, so a type derived from an earlier-tested type
  // gets that type's drawer.
  if (auto* memo = dynamic_cast<const TfrxCustomMemoView*>(&view)) DrawMemoView(*memo, canvas, r);
  else if (auto* line = dynamic_cast<const TfrxLineView*>(&view)) DrawLineView(*line, canvas, LineStart(view), LineEnd(view));
  else if (auto* shape = dynamic_cast<const TfrxShapeView*>(&view)) DrawShapeView(*shape, canvas, r);
  else if (auto* picture = dynamic_cast<const TfrxPictureView*>(&view)) DrawPictureView(*picture, canvas, r);
  else if (auto* rich = dynamic_cast<const TfrxRichView*>(&view)) DrawRichView(*rich, canvas, r);
  else if (auto* gradient = dynamic_cast<const TfrxGradientView*>(&view)) DrawGradientView(*gradient, canvas, r);
  else if (auto* barcode = dynamic_cast<const TfrxBarCodeView*>(&view)) DrawBarCodeView(*barcode, canvas, r);
  else if (auto* check = dynamic_cast<const TfrxCheckBoxView*>(&view)) DrawCheckBoxView(*check, canvas, r);
  else if (auto* chart = dynamic_cast<const TfrxChartView*>(&view)) DrawChartView(*chart, canvas, r);
  else {
    // Any other view draws shadow, fill and frame in that order, so the frame lies on top.
    DrawShadow(canvas, view.Frame, r);
    DrawFill(canvas, view, r);
    DrawFrame(canvas, view.Frame, r);
  }
  canvas.Restore();
}

RectF GetRealBounds(const TfrxView& view) {
  if (auto* line = dynamic_cast<const TfrxLineView*>(&view)) {
    const PointF a = LineStart(view), b = LineEnd(view);
    // Reach is half the pen width; arrow heads widen it to ArrowWidth + Frame.Width when that is
    // larger. Frame.Width 2 and ArrowWidth 5 give reach 7, so a line from (10, 10) to (110, 10)
    // gets bounds {3, 3, 117, 17}.
    double reach = line->Frame.Width / 2;
    if (line->ArrowStart || line->ArrowEnd) reach = std::max(reach, line->ArrowWidth + line->Frame.Width);
    return {std::min(a.x, b.x) - reach, std::min(a.y, b.y) - reach, std::max(a.x, b.x) + reach, std::max(a.y, b.y) + reach};
  }
  return FrameOutset(view.Frame, ViewRect(view.AbsLeft(), view.AbsTop(), view.Width, view.Height));
}

}  // namespace rs::engine
