// Files that embed fonts as TrueType programs (PDF font files) need faces with TrueType outlines.
// fontconfig often picks an OpenType face with PostScript (CFF, "OTTO") outlines for a family;
// TrueTypeFaceFor finds the face to embed instead: the same family's TrueType face of the
// nearest style, else the first TrueType face in fontconfig's order of fonts like it.
//
// Thread safety: safe from any thread; answers are cached for the process (guarded by a mutex).
#pragma once

#include <memory>

#include "platform/fonts/font_face.h"

namespace rs {

class FontService;

// True when the face's outlines are TrueType ('glyf'), which a PDF font file can embed.
bool HasTrueTypeOutlines(const FontFace& face);

// `face` itself when it has TrueType outlines; otherwise the stand-in (loaded through `fonts`);
// `face` again when no installed face has TrueType outlines.
std::shared_ptr<const FontFace> TrueTypeFaceFor(FontService& fonts, const std::shared_ptr<const FontFace>& face);

}  // namespace rs
