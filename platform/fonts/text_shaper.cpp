#include "platform/fonts/text_shaper.h"

#include <hb.h>

#include "platform/fonts/font_service.h"

namespace rs {
namespace {

GlyphRun ShapeRun(std::string_view utf8, const DecodedText& decoded, const TextRun& run, const FontRequest& request,
                  double em_size) {
  GlyphRun out;
  out.font = run.font;
  out.right_to_left = run.bidi_level % 2 != 0;
  out.text_begin = decoded.offsets[run.first_char];
  std::size_t after = run.first_char + run.char_count;
  out.text_end = after < decoded.offsets.size() ? decoded.offsets[after] : static_cast<std::uint32_t>(utf8.size());

  hb_buffer_t* buffer = hb_buffer_create();
  // The whole line goes in as context, so that joining scripts shape correctly at run edges;
  // cluster values are then byte offsets into the whole line.
  hb_buffer_add_utf8(buffer, utf8.data(), static_cast<int>(utf8.size()), out.text_begin,
                     static_cast<int>(out.text_end - out.text_begin));
  hb_buffer_set_direction(buffer, out.right_to_left ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  hb_buffer_set_script(buffer, static_cast<hb_script_t>(run.script));
  const char* language = LanguageOfCharset(request.charset);
  hb_buffer_set_language(buffer, *language ? hb_language_from_string(language, -1) : hb_language_get_default());
  hb_shape(run.font.face->HarfBuzzFont(), buffer, nullptr, 0);

  unsigned count = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, nullptr);
  const double scale = em_size / run.font.face->Metrics().units_per_em;
  out.glyphs.reserve(count);
  for (unsigned i = 0; i < count; ++i) {
    ShapedGlyph glyph;
    glyph.glyph = infos[i].codepoint;
    glyph.cluster = infos[i].cluster;
    glyph.x_advance = positions[i].x_advance * scale;
    glyph.x_offset = positions[i].x_offset * scale;
    glyph.y_offset = positions[i].y_offset * scale;
    out.width += glyph.x_advance;
    out.glyphs.push_back(glyph);
  }
  hb_buffer_destroy(buffer);
  return out;
}

}  // namespace

std::size_t ShapedText::GlyphCount() const {
  std::size_t count = 0;
  for (const GlyphRun& run : runs) count += run.glyphs.size();
  return count;
}

ShapedText ShapeText(FontService& fonts, const FontRequest& request, std::string_view utf8, double em_size,
                     TextDirection direction) {
  ShapedText shaped;
  DecodedText decoded = DecodeUtf8(utf8);
  std::vector<TextRun> runs = ItemizeText(fonts, request, decoded, direction);
  for (std::size_t index : VisualOrder(runs)) {
    shaped.runs.push_back(ShapeRun(utf8, decoded, runs[index], request, em_size));
    shaped.width += shaped.runs.back().width;
  }
  return shaped;
}

double MeasureText(FontService& fonts, const FontRequest& request, std::string_view utf8, double em_size,
                   TextDirection direction) {
  return ShapeText(fonts, request, utf8, em_size, direction).width;
}

}  // namespace rs
