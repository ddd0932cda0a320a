// Text measurement with the installed fonts: the same shaping (HarfBuzz, fallback faces run by
// run) that the canvases draw with, so a memo stretched by these widths holds exactly the lines
// it draws. This is the measurer reports use unless a test plugs in FixedWidthMeasurer.
#pragma once

#include <memory>

#include "engine/layout/text_measurer.h"
#include "platform/fonts/font_request.h"

namespace rs {
class FontService;
}

namespace rs::engine {

// The font request a report font stands for (family, size, bold, italic, character set).
FontRequest RequestOf(const TfrxFont& font);

class FontTextMeasurer final : public TextMeasurer {
 public:
  // `fonts` must outlive the measurer; it is thread-safe, and so is the measurer.
  explicit FontTextMeasurer(FontService& fonts) : fonts_(fonts) {}

  // Width of the shaped line at the font's pixel height (96 per inch).
  double TextWidth(const TfrxFont& font, std::string_view text) const override;
  // The face's Windows cell height (ascent + descent), as a canvas places lines.
  double LineHeight(const TfrxFont& font) const override;

 private:
  FontService& fonts_;
};

// The measurer over the process-wide font service, created on first use and shared.
std::shared_ptr<const TextMeasurer> DefaultTextMeasurer();

}  // namespace rs::engine
