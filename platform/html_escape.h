// Escaping of text written into HTML, shared by the server's pages and the HTML exports.
#pragma once

#include <string>
#include <string_view>

namespace rs {

// &, <, >, " and ' as character references, so that a value can stand in element text and in a
// single- or double-quoted attribute.
std::string HtmlEscape(std::string_view text);

}  // namespace rs
