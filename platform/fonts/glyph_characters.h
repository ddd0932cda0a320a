// The inverse of a face's character map: for each glyph the character it shows (the lowest code
// point when several share a glyph). Text recorded as glyph indexes (metafile text records with
// glyph indexes) maps back to characters through it. Thread safety: a pure function of the face.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "platform/fonts/font_face.h"

namespace rs {

std::unordered_map<std::uint32_t, char32_t> GlyphCharacters(const FontFace& face);

}  // namespace rs
