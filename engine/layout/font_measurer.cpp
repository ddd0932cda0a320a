/*
 * Maps report fonts to font-service requests and measures text with the faces they resolve to.
 * DefaultTextMeasurer builds its one shared instance on first use.
 */
#include "engine/layout/font_measurer.h"

#include "platform/fonts/font_service.h"
#include "platform/fonts/text_shaper.h"

namespace rs::engine {

FontRequest RequestOf(const TfrxFont& font) {
  FontRequest request;
  request.family = font.Name;
  request.size_points = font.Size;
  request.bold = font.Bold();
  request.italic = font.Italic();
  request.charset = static_cast<std::uint8_t>(font.Charset);
  return request;
}

double FontTextMeasurer::TextWidth(const TfrxFont& font, std::string_view text) const {
  if (text.empty()) return 0;
  return MeasureText(fonts_, RequestOf(font), text, font.HeightPx());
}

double FontTextMeasurer::LineHeight(const TfrxFont& font) const {
  const FontMetrics& m = fonts_.Resolve(RequestOf(font)).face->Metrics();
  // Font units scale to pixels: ascent 1854 plus descent 434 in a 2048-unit em at 16 px give 2288
  // × 16 / 2048 = 17.875.
  return (m.win_ascent + m.win_descent) * font.HeightPx() / m.units_per_em;
}

std::shared_ptr<const TextMeasurer> DefaultTextMeasurer() {
  static const std::shared_ptr<const TextMeasurer> shared =
      std::make_shared<FontTextMeasurer>(FontService::Shared());
  return shared;
}

}  // namespace rs::engine
