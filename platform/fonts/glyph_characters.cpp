#include "platform/fonts/glyph_characters.h"

#include <hb.h>

namespace rs {

// Walks every code point the face maps, in the ascending order hb_set_next yields, and records
// each code point's nominal glyph.
std::unordered_map<std::uint32_t, char32_t> GlyphCharacters(const FontFace& face) {
  std::unordered_map<std::uint32_t, char32_t> map;
  hb_font_t* font = face.HarfBuzzFont();
  hb_set_t* chars = hb_set_create();
  hb_face_collect_unicodes(hb_font_get_face(font), chars);
  for (hb_codepoint_t c = HB_SET_VALUE_INVALID; hb_set_next(chars, &c);) {
    hb_codepoint_t glyph = 0;
    // emplace keeps the first entry, so a shared glyph keeps its lowest code point.
    if (hb_font_get_nominal_glyph(font, c, &glyph)) map.emplace(glyph, static_cast<char32_t>(c));
  }
  hb_set_destroy(chars);
  return map;
}

}  // namespace rs
