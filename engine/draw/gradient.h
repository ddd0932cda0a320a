// Gradients drawn as bands of solid colour, so that every canvas (raster or metafile) shows the
// same picture. Shared by gradient views and by gradient and glass fills.
#pragma once

#include "engine/model/appearance.h"
#include "platform/canvas/canvas.h"

namespace rs::engine {

// Fills `r` from `begin` to `end` in the given style: horizontal runs left to right, vertical
// top to bottom, elliptic and rectangle from the edge to the centre, the centre styles from both
// edges to the middle line.
void DrawGradient(Canvas& canvas, const RectF& r, Color begin, Color end, TfrxGradientStyle style);

}  // namespace rs::engine
