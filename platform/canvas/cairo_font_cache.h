// cairo-ft font faces for loaded font faces, made once per (face, simulated styles) and kept for
// the life of the process (faces are few; cairo keeps its own references to them anyway).
// Thread safety: safe from any thread.
#pragma once

#include "platform/fonts/font_face.h"

struct _cairo_font_face;

namespace rs {

_cairo_font_face* CairoFontFaceFor(const ResolvedFont& font);

}  // namespace rs
