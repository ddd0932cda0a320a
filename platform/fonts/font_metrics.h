// Outline metrics of one installed face, in font design units (divide by units_per_em for ems).
// What a PDF font descriptor and a text layout need; filled once when the face is loaded.
#pragma once

#include <cstdint>

namespace rs {

// PDF font-descriptor flag bits (ISO 32000-1, 9.8.2).
enum FontFlags : std::uint32_t {
  kFontFixedPitch = 1u << 0,
  kFontSerif = 1u << 1,
  kFontSymbolic = 1u << 2,
  kFontScript = 1u << 3,
  kFontNonsymbolic = 1u << 5,
  kFontItalic = 1u << 6,
  kFontForceBold = 1u << 18,
};

struct FontMetrics {
  int units_per_em = 1000;
  int ascent = 0;        // typographic ascender (hhea), positive above the baseline
  int descent = 0;       // typographic descender (hhea), negative below the baseline
  int line_gap = 0;      // extra leading between lines (hhea)
  int win_ascent = 0;    // cell ascent as Windows measures it (OS/2 usWinAscent, else ascent)
  int win_descent = 0;   // cell descent as a positive number (OS/2 usWinDescent, else -descent)
  int internal_leading = 0;  // win_ascent + win_descent - units_per_em
  double italic_angle = 0;   // degrees, counter-clockwise from vertical (negative leans right)
  int bbox_left = 0, bbox_bottom = 0, bbox_right = 0, bbox_top = 0;
  int cap_height = 0;
  int x_height = 0;
  int weight = 400;          // OS/2 usWeightClass
  int average_width = 0;     // OS/2 xAvgCharWidth
  int max_advance = 0;       // hhea advanceWidthMax
  int underline_position = 0;   // top of the underline, negative below the baseline
  int underline_thickness = 0;
  int strikeout_position = 0;   // bottom of the strike-out stroke above the baseline
  int strikeout_thickness = 0;
  std::uint32_t flags = 0;   // FontFlags
};

}  // namespace rs
