// The XML serializer shared by templates, prepared pages (inside FP3) and dialog pages:
// an element per component named by its class, an attribute per property by dotted path
// (only values that differ from the class's defaults are written), children nested.
// Internal to the engine: callers outside use TfrxReport and TfrxPreparedPages.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "engine/model/component.h"

namespace rs::engine {

// Where an element came from, to name file and line in errors.
class XmlSource {
 public:
  XmlSource(std::string name, std::string_view text);
  int LineOf(ptrdiff_t offset) const;
  std::string Where(const pugi::xml_node& node) const;  // "<name>:<line>"
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  std::vector<size_t> line_starts_;
};

// Parses the text; raises ReportError("<name>:<line>: <reason>") when it is not well-formed XML.
void ParseXml(pugi::xml_document& doc, std::string_view text, const XmlSource& source);

void WriteComponentXml(pugi::xml_node parent, const TfrxComponent& component);
// The same element as unindented text appended to out, byte for byte what pugixml prints of
// WriteComponentXml's element with format_raw; without building a document (prepared pages).
void AppendComponentXml(std::string& out, const TfrxComponent& component);
// The start and end tags of the element alone, for a writer that adds the children's XML itself
// (the band engine). Between them must come at least one child element: an element without
// children is "<Class .../>" in the form above.
void AppendComponentXmlStart(std::string& out, const TfrxComponent& component);
void AppendComponentXmlEnd(std::string& out, const TfrxComponent& component);
// An attribute value escaped as both writers escape it (&, <, " and TAB, LF, CR as references),
// after XmlStorableText.
void AppendXmlAttributeValue(std::string& out, std::string_view value);

// Text as XML 1.0 can hold it: a control character other than TAB, LF and CR becomes the private
// character U+E000 + its code (XML has no way to write it), and a byte that is not well-formed
// UTF-8 becomes U+FFFD. RestoreControlChars turns the private characters back when reading.
std::string XmlStorableText(std::string_view value);
std::string RestoreControlChars(std::string_view value);

// Reads the element's attributes into target and appends its child elements as children.
// Unknown attributes are kept in UnknownAttributes; unknown classes become TfrxUnknownComponent.
// A property value that does not parse raises ReportError naming file, line, property and value.
void ReadComponentXml(pugi::xml_node node, TfrxComponent& target, const XmlSource& source);
std::unique_ptr<TfrxComponent> CreateComponentXml(pugi::xml_node node, const XmlSource& source);

std::string XmlDocumentToString(const pugi::xml_document& doc);

}  // namespace rs::engine
