// Shapes one line of UTF-8 text with HarfBuzz into positioned glyphs, run by run (see
// text_runs.h), in visual order. Measuring, raster drawing, metafiles and PDF text all use this
// one function, so a measured width is the width that is drawn.
//
// Units: advances and offsets are in the caller's units for an em of `em_size` (pass the font's
// height in pixels to get pixels). Thread safety: safe from any thread. Lines shaped with the
// process-wide font service are remembered per thread (a bounded cache), so measuring and then
// drawing a line, or a text that repeats, is shaped once.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/fonts/font_face.h"
#include "platform/fonts/font_request.h"
#include "platform/fonts/text_runs.h"

namespace rs {

class FontService;

struct ShapedGlyph {
  std::uint32_t glyph = 0;    // glyph id in the run's face
  std::uint32_t cluster = 0;  // byte offset in the text of the first character it stands for
  double x_advance = 0;
  double x_offset = 0;        // displacement from the pen position, right
  double y_offset = 0;        // displacement from the pen position, up
};

struct GlyphRun {
  ResolvedFont font;
  bool right_to_left = false;
  std::uint32_t text_begin = 0;  // byte range of the run in the text
  std::uint32_t text_end = 0;
  std::vector<ShapedGlyph> glyphs;  // left to right as displayed
  double width = 0;                 // sum of the advances
};

struct ShapedText {
  std::vector<GlyphRun> runs;  // left to right as displayed
  double width = 0;
  std::size_t GlyphCount() const;
};

ShapedText ShapeText(FontService& fonts, const FontRequest& request, std::string_view utf8, double em_size,
                     TextDirection direction = TextDirection::kAuto);

// ShapeText(...).width.
double MeasureText(FontService& fonts, const FontRequest& request, std::string_view utf8, double em_size,
                   TextDirection direction = TextDirection::kAuto);

}  // namespace rs
