// The drawing routine of each view kind, in report units on the page: `r` is the view's
// rectangle (absolute position, width, height). draw_view.h dispatches to them; the canvas
// transform already holds the caller's scale and offset.
#pragma once

#include "engine/model/chart_view.h"
#include "engine/model/memo_view.h"
#include "engine/model/views.h"
#include "platform/canvas/canvas.h"

namespace rs::engine {

void DrawMemoView(const TfrxCustomMemoView& memo, Canvas& canvas, const RectF& r);
// The text of a memo alone (no fill, no frame), laid out as the measurer wraps it.
void DrawMemoText(const TfrxCustomMemoView& memo, Canvas& canvas, const RectF& r);
// A line from `from` to `to` with its arrows.
void DrawLineView(const TfrxLineView& line, Canvas& canvas, PointF from, PointF to);
void DrawShapeView(const TfrxShapeView& shape, Canvas& canvas, const RectF& r);
void DrawPictureView(const TfrxPictureView& picture, Canvas& canvas, const RectF& r);
// Where a picture of w × h pixels goes in the picture view's rectangle r: stretched, fitted with
// its aspect ratio kept, or at its own size, at the top left or centred.
RectF PicturePlacement(const TfrxPictureView& view, double w, double h, const RectF& r);
void DrawRichView(const TfrxRichView& rich, Canvas& canvas, const RectF& r);
void DrawGradientView(const TfrxGradientView& gradient, Canvas& canvas, const RectF& r);
void DrawBarCodeView(const TfrxBarCodeView& barcode, Canvas& canvas, const RectF& r);
void DrawCheckBoxView(const TfrxCheckBoxView& check, Canvas& canvas, const RectF& r);
void DrawChartView(const TfrxChartView& chart, Canvas& canvas, const RectF& r);

}  // namespace rs::engine
