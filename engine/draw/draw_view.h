// Views drawing themselves on a canvas, and the rectangle their drawing covers.
//
// Coordinates: a view sits at its absolute position on the page in report units (96 per inch);
// the canvas receives position × Scale + Offset (Offset in canvas units), so
// Draw(view, canvas, 2, 2, 0, 300) draws at twice the size, 300 canvas units lower. The canvas's
// own transform applies on top; its state is the same after the call.
#pragma once

#include "engine/model/view.h"
#include "platform/canvas/canvas.h"

namespace rs::engine {

// Draws any view: memo, line, shape, picture, rich text, gradient, barcode, check box, chart; a plain
// TfrxView draws its fill and frame. Text is wrapped with the measurer of canvas.Fonts(), so it
// breaks where the band engine measured it.
void Draw(const TfrxView& view, Canvas& canvas, double ScaleX, double ScaleY, double OffsetX, double OffsetY);

// The rectangle on the page (report units) that the drawing of the view covers: the view's
// rectangle widened by half the frame width, the drop shadow, a line's pen and arrow heads.
RectF GetRealBounds(const TfrxView& view);

}  // namespace rs::engine
