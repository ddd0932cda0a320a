// How the engine learns the size of text: the band engine stretches memos by the height of their
// wrapped text, and filters wrap text the same way. The font services plug in a measurer built
// on real font metrics; FixedWidthMeasurer is the stand-in that needs no fonts.
// Implementations must be safe to call from several threads at once (reports prepare in parallel).
#pragma once

#include <string_view>

#include "engine/model/appearance.h"

namespace rs::engine {

class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;
  // Advance width of a run of UTF-8 text on one line, in report units (96 per inch).
  virtual double TextWidth(const TfrxFont& font, std::string_view text) const = 0;
  // Distance from one baseline to the next without extra spacing, in report units.
  virtual double LineHeight(const TfrxFont& font) const = 0;
};

// Average character widths: half the font height for Latin letters, the full height for wide
// (East Asian) characters; bold adds a tenth. Close enough for layouts while no font is loaded.
class FixedWidthMeasurer final : public TextMeasurer {
 public:
  double TextWidth(const TfrxFont& font, std::string_view text) const override;
  double LineHeight(const TfrxFont& font) const override;
};

}  // namespace rs::engine
