#include "platform/text/xml_escape.h"

#include <cstdint>

#include "platform/fonts/utf8.h"

namespace rs {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The reference that stands for a markup character, or null for any other byte.
const char* MarkupReference(char c) {
  switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    case '\'': return "&#39;";
    default: return nullptr;
  }
}

void Append(std::string& out, std::string_view text, bool attribute) {
  out.reserve(out.size() + text.size());
  while (!text.empty()) {
    const char c = text[0];
    if (const char* reference = MarkupReference(c)) {
      out += reference;
      text.remove_prefix(1);
      continue;
    }
    switch (c) {
      case '\t': out += attribute ? "&#9;" : "\t"; break;
      case '\n': out += attribute ? "&#10;" : "\n"; break;
      case '\r': out += "&#13;"; break;  // a parser reads a bare CR as LF
      default: {
        size_t length = 0;
        const char32_t code = NextCodePoint(text, length);
        // A byte that is no UTF-8 reads as U+FFFD, which is what stands for it.
        if (code == 0xFFFD) out += kReplacement;
        else if (code >= 0x20 && code != 0xFFFE && code != 0xFFFF) out.append(text.substr(0, length));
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

void AppendHtmlText(std::string& out, std::string_view text) {
  out.reserve(out.size() + text.size());
  for (const char c : text) {
    if (const char* reference = MarkupReference(c)) out += reference;
    else out += c;
  }
}

}  // namespace rs
