// Escaping of text for XML (and XHTML) documents the writers produce, and for HTML pages. Everything
// that comes from a report or a request passes through here before it stands in element content
// or an attribute.
//
// Both forms write &, <, >, " and ' as references, so the result is safe in element content and
// in either kind of quoted attribute. The attribute form also writes TAB, LF and CR as character
// references, which a parser would otherwise turn into blanks. Characters an XML 1.0 document
// cannot hold at all (C0 controls other than TAB, LF, CR; U+FFFE and U+FFFF) are left out, and
// bytes that are not well-formed UTF-8 become U+FFFD, one per byte, so a reader never rejects the
// document for what a report contained.
#pragma once

#include <string>
#include <string_view>

namespace rs {

void AppendXmlText(std::string& out, std::string_view text);
void AppendXmlAttribute(std::string& out, std::string_view value);

// For HTML: the same five references, in text and in either kind of quoted attribute, and every
// other byte as it is. HTML keeps control characters that XML cannot hold (a text area's CR LF
// line ends come back to the server as they were), and browsers read bytes that are not UTF-8
// themselves, so the pages of the server and the HTML exports keep them.
void AppendHtmlText(std::string& out, std::string_view text);

inline std::string XmlText(std::string_view text) {
  std::string out;
  AppendXmlText(out, text);
  return out;
}
inline std::string XmlAttribute(std::string_view value) {
  std::string out;
  AppendXmlAttribute(out, value);
  return out;
}

inline std::string HtmlEscape(std::string_view text) {
  std::string out;
  AppendHtmlText(out, text);
  return out;
}

}  // namespace rs
