// Conversions from the report model's values (0x00BBGGRR colours, fonts in points, frame styles)
// to the canvas's pens, brushes and fonts. Views draw in report units (96 per inch) under a
// canvas transform that applies the caller's scale and offset.
#pragma once

#include <cstdint>

#include "engine/model/appearance.h"
#include "platform/canvas/drawing_tools.h"
#include "platform/canvas/geometry.h"

namespace rs::engine {

inline Color CanvasColor(std::uint32_t color) { return Color::FromColorRef(color & 0xFFFFFF); }

// The font at its pixel height in report units.
Font CanvasFont(const TfrxFont& font);

// A pen of the frame style; fsDouble draws solid (the frame draws its two strokes itself).
Pen FramePen(std::uint32_t color, double width, TfrxFrameStyle style);

// The hatch style of a brush fill, or kSolid / kClear.
BrushStyle CanvasBrushStyle(TfrxBrushStyle style);

// Colour between `from` (t = 0) and `to` (t = 1).
Color Blend(Color from, Color to, double t);

// The rectangle of a view on its page in report units.
RectF ViewRect(double left, double top, double width, double height);

}  // namespace rs::engine
