/*
 * Estimates text size from the font's pixel height alone, with no font metrics.
 */
#include "engine/layout/text_measurer.h"

#include "engine/layout/utf8.h"

namespace rs::engine {

double FixedWidthMeasurer::TextWidth(const TfrxFont& font, std::string_view text) const {
  const double em = font.HeightPx();
  double width = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    const char32_t c = NextCodePoint(text, pos);
    // Width per code point: one em for wide, 0.28 em for a space, otherwise half an em. At 12 px,
    // "a b" gives 6 + 3.36 + 6 = 15.36.
    width += IsWideCodePoint(c) ? em : (c == ' ' ? em * 0.28 : em * 0.5);
  }
  return font.Bold() ? width * 1.1 : width;
}

double FixedWidthMeasurer::LineHeight(const TfrxFont& font) const { return font.HeightPx() * 1.15; }

}  // namespace rs::engine
