// Escaping of text for XML (and XHTML) documents the writers produce. Everything that comes from
// a report or a request passes through here before it stands in element content or an attribute.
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

}  // namespace rs
