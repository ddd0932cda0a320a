// Text as the HTML table export writes it: escaping, rounding of pixel figures, colours, and a
// memo's lines turned into HTML.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/xml_escape.h"

namespace rs::engine {

// Report units to whole pixels: nearest integer, halves to even (10.5 gives 10, 11.5 gives 12).
// Every number the export writes goes through here.
int HtmlRound(double value);

// A 0x00BBGGRR colour as "#rrggbb"; a system colour as its usual RGB value.
std::string HtmlColor(std::uint32_t color);

// The memo's lines as HTML. Without html_tags every character is text (escaped); with them the
// tags the memo language knows (b, i, u, s, sub, sup, font color, br) become HTML and anything
// else still shows as text. Line breaks become "<br>", or paragraphs when paragraph_gap is set
// and there is more than one line.
std::string MemoToHtml(const std::vector<std::string>& lines, bool html_tags, bool paragraph_gap);

}  // namespace rs::engine
