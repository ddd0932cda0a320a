// Cutting a printed band across pages (AllowSplit): what fits in the room left on the page stays,
// the rest continues at the top of the next page.
#pragma once

#include <optional>

#include "engine/prepare/printed_band.h"

namespace rs::engine {

class TextMeasurer;

// Cuts `band` (its views kept as objects) `room` units below its top and returns the part above
// the cut; `band` keeps the rest, its views moved up by the cut. Views wholly above the cut stay,
// views below move; a memo across the cut keeps the wrapped lines that fit and passes the other
// lines on. Any other view across the cut (a picture, a rotated memo, one with HTML tags) moves
// whole. Returns nothing, leaving `band` as it was, when no view would print above the cut.
std::optional<PrintedBand> SplitBand(PrintedBand& band, double room, const TextMeasurer& measurer);

}  // namespace rs::engine
