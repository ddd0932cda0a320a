// What every view draws around its content: the drop shadow, the fill (brush, gradient or
// glass) and the frame. Coordinates in report units.
#pragma once

#include "engine/model/view.h"
#include "platform/canvas/canvas.h"

namespace rs::engine {

// The shadow bars right of and below `r`, when the frame has a drop shadow.
void DrawShadow(Canvas& canvas, const TfrxFrame& frame, const RectF& r);

// The view's background: its Color (kColorNone: none) with the fill's hatch, gradient or glass.
void DrawFill(Canvas& canvas, const TfrxView& view, const RectF& r);

// The frame sides of Typ, each with its own line colour, style and width; fsDouble draws two
// strokes of the line's width, one on the edge and one inside it.
void DrawFrame(Canvas& canvas, const TfrxFrame& frame, const RectF& r);

// How far the drawing of a frame (and its shadow) reaches outside the view's rectangle.
RectF FrameOutset(const TfrxFrame& frame, const RectF& r);

}  // namespace rs::engine
