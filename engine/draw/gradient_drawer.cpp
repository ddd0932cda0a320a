/*
 * Draws a gradient view: the shadow first, then the gradient over the whole rectangle in the
 * view's colours and style, and the frame last, on top.
 */
#include "engine/draw/canvas_tools.h"
#include "engine/draw/gradient.h"
#include "engine/draw/view_decoration.h"
#include "engine/draw/view_drawers.h"

namespace rs::engine {

void DrawGradientView(const TfrxGradientView& gradient, Canvas& canvas, const RectF& r) {
  DrawShadow(canvas, gradient.Frame, r);
  DrawGradient(canvas, r, CanvasColor(gradient.BeginColor), CanvasColor(gradient.EndColor), gradient.Style);
  DrawFrame(canvas, gradient.Frame, r);
}

}  // namespace rs::engine
