// cairo-ft font faces for loaded font faces, made once per (face, simulated styles) and kept for
// the life of the process (faces are few; cairo keeps its own references to them anyway).
//
// Thread safety: Cairo's font objects must not be used from several threads at once. Its scaled
// fonts are shared between every drawing context that asks for the same face and size, and
// the library releases and revives them without a lock held over the whole step (a scaled font
// whose last reference is dropped on one thread while another thread draws with it aborts the
// process); its glyph cache evicts glyphs of any thread's fonts. Separate font faces per thread
// do not avoid the latter, so every Cairo call that may create, use or release a font object
// runs under one process-wide lock, CairoTextLock: looking up the face here, and in a raster
// canvas setting the face, drawing the glyphs and restoring the state that held the font.
// FreeType faces reached through Cairo are thereby used by one thread at a time too.
#pragma once

#include <mutex>

#include "platform/fonts/font_face.h"

struct _cairo_font_face;

namespace rs {

// The lock over every use of Cairo's font objects (see above).
[[nodiscard]] std::unique_lock<std::mutex> CairoTextLock();

// The cairo-ft face for `font`; call with CairoTextLock held.
_cairo_font_face* CairoFontFaceFor(const ResolvedFont& font);

}  // namespace rs
