// How the layered HTML filter writes values: pixel lengths, colours, numbers and escaped text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rs::engine {

// Halves round to even, as everywhere report units become pixels.
int RoundPx(double v);
// round(x) + "px"; "0" when the rounded value is below 1 unless negatives are allowed.
std::string HTMLLength(double x, bool allow_negative = false);
// The extent from `start` over `size` in whole pixels: round(start + size) - round(start), so
// that the edges of neighbouring elements meet.
int PixelExtent(double start, double size);
// A BGR colour number as a CSS colour: the sixteen basic names, "transparent" for no colour,
// else "#rrggbb". A system colour is first replaced by its usual RGB value.
std::string HTMLColor(uint32_t bgr);
// `v` with at most `decimals` decimals, trailing zeros and a trailing point removed.
std::string TrimmedNumber(double v, int decimals);
// `v` with exactly `decimals` decimals.
std::string FixedNumber(double v, int decimals);

// Text for element content: markup characters as entities, CR dropped, double blanks kept
// visible, LF as a line break, other control characters as numeric references.
std::string EscapeHTMLText(std::string_view text);
// The same for attribute values, where LF is kept as a numeric reference instead of a break.
std::string EscapeHTMLAttribute(std::string_view text);

// A name from a report (a font family) made safe inside a style sheet: characters that could end
// the value, the rule or the style element are dropped.
std::string CSSSafeName(std::string_view name);

}  // namespace rs::engine
