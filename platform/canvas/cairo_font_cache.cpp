#include "platform/canvas/cairo_font_cache.h"

#include <cairo-ft.h>

#include <map>
#include <tuple>

namespace rs {

std::unique_lock<std::mutex> CairoTextLock() {
  static std::mutex mutex;
  return std::unique_lock<std::mutex>(mutex);
}

_cairo_font_face* CairoFontFaceFor(const ResolvedFont& font) {
  struct Entry {
    std::shared_ptr<const FontFace> face;  // keeps the FreeType face alive for cairo
    cairo_font_face_t* cairo_face;
  };
  using Key = std::tuple<const FontFace*, bool, bool>;
  static auto* cache = new std::map<Key, Entry>;  // never freed: cairo may hold faces until exit
  Key key{font.face.get(), font.synthetic_bold, font.synthetic_italic};
  auto it = cache->find(key);
  if (it != cache->end()) return it->second.cairo_face;
  // No hinting: glyphs are placed at the shaper's unhinted advances, so outlines must not be
  // fitted to the pixel grid either, or text would drift from its measured width.
  cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(font.face->FreeTypeFace(), FT_LOAD_NO_HINTING);
  unsigned synthesize = 0;
  if (font.synthetic_bold) synthesize |= CAIRO_FT_SYNTHESIZE_BOLD;
  if (font.synthetic_italic) synthesize |= CAIRO_FT_SYNTHESIZE_OBLIQUE;
  if (synthesize) cairo_ft_font_face_set_synthesize(face, synthesize);
  cache->emplace(key, Entry{font.face, face});
  return face;
}

}  // namespace rs
