// A small XML writer for the document formats (spreadsheets, OpenDocument parts, manifests):
// elements, attributes and text appended to a string, escaped through xml_escape.h, numbers
// through number_text.h (so the locale never changes a document).
//
//   XmlWriter xml(out);
//   xml.Declaration();
//   xml.Start("Row").Attr("ss:Height", 12.75);
//   xml.Start("Cell").Element("Data", "1 < 2").End();
//   xml.End();                      // </Row>
//
// An element with no content is closed as "<name/>". Names are written as given (callers use
// fixed names). One writer per document, on one thread.
#pragma once

#include <concepts>
#include <string>
#include <string_view>
#include <vector>

namespace rs {

class XmlWriter {
 public:
  explicit XmlWriter(std::string& out) : out_(out) {}

  // <?xml version="1.0" encoding="UTF-8"?> and a line break; `standalone` adds standalone="yes".
  XmlWriter& Declaration(bool standalone = false);
  XmlWriter& Start(std::string_view name);
  XmlWriter& Attr(std::string_view name, std::string_view value);
  XmlWriter& Attr(std::string_view name, const char* value) { return Attr(name, std::string_view(value)); }
  XmlWriter& Attr(std::string_view name, const std::string& value) { return Attr(name, std::string_view(value)); }
  template <std::integral T>
  XmlWriter& Attr(std::string_view name, T value) {
    return IntAttr(name, static_cast<long long>(value));
  }
  // Up to `max_decimals` digits, trailing zeros left out.
  XmlWriter& Attr(std::string_view name, double value, int max_decimals = 6);
  XmlWriter& Text(std::string_view text);
  // Markup that is already well-formed (a fragment written elsewhere); not escaped.
  XmlWriter& Raw(std::string_view markup);
  // Closes the innermost open element.
  XmlWriter& End();
  // Start(name), Text(text), End().
  XmlWriter& Element(std::string_view name, std::string_view text);
  // Closes every open element.
  void EndAll();

  size_t Depth() const { return open_.size(); }

 private:
  XmlWriter& IntAttr(std::string_view name, long long value);
  void CloseStartTag();

  std::string& out_;
  std::vector<std::string> open_;
  bool start_tag_open_ = false;
};

}  // namespace rs
