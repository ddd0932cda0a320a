#include "platform/text/xml_escape.h"

#include <cstdint>

namespace rs {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Length of the well-formed UTF-8 sequence at the start of `s` (no overlong forms, surrogates or
// values past U+10FFFF), or 0 when there is none.
size_t SequenceLength(std::string_view s, char32_t& code) {
  const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = b(0);
  size_t length;
  char32_t min;
  if (lead < 0x80) {
    code = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1F, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0F, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (s.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((b(i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (b(i) & 0x3F);
  }
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

void Append(std::string& out, std::string_view text, bool attribute) {
  out.reserve(out.size() + text.size());
  while (!text.empty()) {
    const char c = text[0];
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      case '\t': out += attribute ? "&#9;" : "\t"; break;
      case '\n': out += attribute ? "&#10;" : "\n"; break;
      case '\r': out += "&#13;"; break;  // a parser reads a bare CR as LF
      default: {
        char32_t code = 0;
        const size_t length = SequenceLength(text, code);
        if (length == 0) {
          out += kReplacement;
          text.remove_prefix(1);
          continue;
        }
        if (code >= 0x20 && code != 0xFFFE && code != 0xFFFF) out.append(text.substr(0, length));
        text.remove_prefix(length);
        continue;
      }
    }
    text.remove_prefix(1);
  }
}

}  // namespace

void AppendXmlText(std::string& out, std::string_view text) { Append(out, text, false); }
void AppendXmlAttribute(std::string& out, std::string_view value) { Append(out, value, true); }

}  // namespace rs
