// A TrueType face cut down to the glyphs a document uses, for embedding (a PDF font file).
//
// Glyph indexes stay those of the installed face, so text shaped with the installed font shows
// with the subset unchanged: 'glyf' holds only the kept glyphs' outlines (glyph 0, the glyphs
// asked for and the components of composite ones), 'loca' gives every other glyph an empty
// range, 'hmtx' keeps the kept glyphs' metrics, 'post' loses its glyph names. The tables a
// renderer needs (outlines, metrics, hinting programs, 'OS/2', 'name') are kept, layout tables
// ('GSUB', 'GPOS', 'kern', 'cmap' ...) and bitmaps are dropped. Each table starts on a four-byte
// boundary with its checksum recomputed, and the font header's checksum adjustment is set.
//
// Thread safety: a pure function.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/fonts/truetype_file.h"

namespace rs {

struct TrueTypeSubset {
  std::string font;                   // a complete single-face TrueType file
  std::vector<std::uint32_t> glyphs;  // the glyphs it holds outlines for, ascending
};

// Throws TrueTypeError when the face has no TrueType outlines ('glyf'), or a table the subset
// needs is missing.
TrueTypeSubset SubsetTrueType(const TrueTypeFile& face, std::span<const std::uint32_t> glyphs);

}  // namespace rs
