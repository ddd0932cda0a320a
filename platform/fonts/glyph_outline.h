// Glyph outlines as canvas paths, for text that arrives as glyph numbers without characters (a
// metafile written with glyph indices): such text can only be shown by its shapes. Read through
// HarfBuzz's immutable font, which is safe to share between threads.
#pragma once

#include <cstdint>

#include "platform/canvas/geometry.h"
#include "platform/canvas/path.h"

namespace rs {

class FontFace;

// Adds the outline of `glyph` to `path`: the glyph's origin (on the baseline) at `origin`, an em
// of `em` units, y growing downwards.
void AppendGlyphOutline(Path& path, const FontFace& face, std::uint32_t glyph, double em, PointF origin);

}  // namespace rs
