#include "platform/fonts/text_shaper.h"

#include <hb.h>

#include <string>
#include <unordered_map>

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

ShapedText Shape(FontService& fonts, const FontRequest& request, std::string_view utf8, double em_size,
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

// Lines shaped on this thread with the process-wide font service. Layout measures a line (word
// wrapping, alignment) and drawing shapes it again; reports repeat most of their texts (dates,
// names, quantities, headings) page after page. A repeated line is a copy of its first shaping.
// Bounded: emptied when full. Other font services (tests with their own set-up) are not cached,
// since a new one may take the address of one that is gone.
class ShapedLines {
 public:
  const ShapedText* Find(const FontRequest& request, std::string_view utf8, double em_size, TextDirection direction) {
    auto it = lines_.find(KeyOf(request, utf8, em_size, direction));
    return it == lines_.end() ? nullptr : &it->second;
  }
  const ShapedText& Add(const FontRequest& request, std::string_view utf8, double em_size, TextDirection direction,
                        ShapedText shaped) {
    if (lines_.size() >= kMaxLines) lines_.clear();
    return lines_.insert_or_assign(KeyOf(request, utf8, em_size, direction), std::move(shaped)).first->second;
  }

 private:
  static constexpr std::size_t kMaxLines = 1024;
  static std::string KeyOf(const FontRequest& r, std::string_view utf8, double em_size, TextDirection direction) {
    std::string key;
    key.reserve(r.family.size() + utf8.size() + 24);
    key.append(r.family).append(1, '\0');
    key.append(reinterpret_cast<const char*>(&r.size_points), sizeof r.size_points);
    key.append(reinterpret_cast<const char*>(&em_size), sizeof em_size);
    key += static_cast<char>(r.bold | (r.italic << 1) | (static_cast<int>(direction) << 2));
    key += static_cast<char>(r.charset);
    key.append(utf8);
    return key;
  }
  std::unordered_map<std::string, ShapedText> lines_;
};

const ShapedText& ShapeOnce(FontService& fonts, const FontRequest& request, std::string_view utf8, double em_size,
                            TextDirection direction, ShapedText& own) {
  if (&fonts != &FontService::Shared()) {
    own = Shape(fonts, request, utf8, em_size, direction);
    return own;
  }
  thread_local ShapedLines lines;
  if (const ShapedText* found = lines.Find(request, utf8, em_size, direction)) return *found;
  return lines.Add(request, utf8, em_size, direction, Shape(fonts, request, utf8, em_size, direction));
}

}  // namespace

std::size_t ShapedText::GlyphCount() const {
  std::size_t count = 0;
  for (const GlyphRun& run : runs) count += run.glyphs.size();
  return count;
}

ShapedText ShapeText(FontService& fonts, const FontRequest& request, std::string_view utf8, double em_size,
                     TextDirection direction) {
  ShapedText own;
  const ShapedText& shaped = ShapeOnce(fonts, request, utf8, em_size, direction, own);
  return &shaped == &own ? std::move(own) : shaped;
}

double MeasureText(FontService& fonts, const FontRequest& request, std::string_view utf8, double em_size,
                   TextDirection direction) {
  ShapedText own;
  return ShapeOnce(fonts, request, utf8, em_size, direction, own).width;
}

}  // namespace rs
