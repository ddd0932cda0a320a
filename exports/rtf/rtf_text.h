// Text as it goes into an RTF document: every value from the report (cell texts, hyperlink
// targets, titles, font names, error messages) passes through here, so braces always balance and
// no report text can become a control word.
//
// Escaping: "\" becomes "\\", "{" "\{" and "}" "\}"; characters beyond ASCII become "\uN\'3f"
// per UTF-16 unit (N as the signed 16-bit number RTF readers expect: "\u-24055\'3f" for U+A189),
// with "?" as the fallback that readers without Unicode show.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/layout/html_tags.h"

namespace rs::engine {

// Appends one character (a Unicode code point) escaped; `fallback` follows each \uN.
void AppendRtfChar(std::string& out, char32_t c, std::string_view fallback = "\\'3f");

// UTF-8 text escaped; each line end (CR LF, or a lone LF) becomes "\line" followed by CR LF.
std::string RtfEscape(std::string_view text);

// A memo's text (its lines joined by CR LF) as cell text. Each CR LF between lines becomes the
// line-end word: "\par" with par_line_ends (paragraph gaps between several lines), else "\line";
// a CR LF at the very end stays as it is (RTF ignores it).
std::string RtfCellText(std::string_view text, bool par_line_ends);

// The target of a HYPERLINK field: escaped, and a quote (which would end the target) as %22.
std::string RtfEscapeUrl(std::string_view url);

// A memo's text with HTML tags expanded into character formatting: "\b " / "\b0 ", "\i " /
// "\i0 ", "\ul " / "\ul0 " where the style changes, "\cf" + colour number + " " where the colour
// changes (compared with `start_color` for the first character), "\sub ", "\super " or
// "\nosupersub " where the script changes; characters escaped; "\plain" at the end. Line ends
// (and <br>) follow RtfCellText's rule. `color_number` gives the document's number of a colour
// (0x00BBGGRR).
std::string RtfTaggedText(std::string_view text, const HtmlStyle& base, std::uint32_t start_color, bool par_line_ends,
                          const std::function<int(std::uint32_t)>& color_number);

}  // namespace rs::engine
