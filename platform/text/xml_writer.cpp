/*
 * Appends XML to a caller's string, keeping the names of open elements in open_ and whether the
 * latest start tag still lacks its ">". Start leaves the tag open so that Attr can add to it.
 * Text, Raw and a nested Start close the tag first. End either self-closes an element with nothing
 * inside or writes its end tag from open_.
 */
#include "platform/text/xml_writer.h"

#include <stdexcept>

#include "platform/text/number_text.h"
#include "platform/text/xml_escape.h"

namespace rs {

XmlWriter& XmlWriter::Declaration(bool standalone) {
  out_ += standalone ? "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                     : "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  return *this;
}

void XmlWriter::CloseStartTag() {
  if (start_tag_open_) {
    out_ += '>';
    start_tag_open_ = false;
  }
}

XmlWriter& XmlWriter::Start(std::string_view name) {
  CloseStartTag();
  out_ += '<';
  out_ += name;
  open_.emplace_back(name);
  start_tag_open_ = true;
  return *this;
}

XmlWriter& XmlWriter::Attr(std::string_view name, std::string_view value) {
  // Attributes are only allowed right after Start, before any text, child or raw markup has closed
  // the tag.
  if (!start_tag_open_) throw std::logic_error("XML attribute outside a start tag");
  out_ += ' ';
  out_ += name;
  out_ += "=\"";
  AppendXmlAttribute(out_, value);
  out_ += '"';
  return *this;
}

XmlWriter& XmlWriter::IntAttr(std::string_view name, long long value) {
  std::string text;
  AppendInt(text, value);
  return Attr(name, std::string_view(text));
}

XmlWriter& XmlWriter::Attr(std::string_view name, double value, int max_decimals) {
  std::string text;
  AppendCompact(text, value, max_decimals);
  return Attr(name, std::string_view(text));
}

XmlWriter& XmlWriter::Text(std::string_view text) {
  CloseStartTag();
  AppendXmlText(out_, text);
  return *this;
}

XmlWriter& XmlWriter::Raw(std::string_view markup) {
  CloseStartTag();
  out_ += markup;
  return *this;
}

XmlWriter& XmlWriter::End() {
  if (open_.empty()) throw std::logic_error("XML end tag without an open element");
  // A start tag that is still open means nothing was written inside, hence "<name/>".
  if (start_tag_open_) {
    out_ += "/>";
    start_tag_open_ = false;
  } else {
    out_ += "</";
    out_ += open_.back();
    out_ += '>';
  }
  open_.pop_back();
  return *this;
}

XmlWriter& XmlWriter::Element(std::string_view name, std::string_view text) {
  Start(name);
  // Empty text skips Text, so the tag stays open and End writes "<name/>".
  if (!text.empty()) Text(text);
  return End();
}

void XmlWriter::EndAll() {
  while (!open_.empty()) End();
}

}  // namespace rs
