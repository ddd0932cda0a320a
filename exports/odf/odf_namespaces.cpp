/*
 * Writes every OpenDocument namespace declaration onto whichever start tag the XmlWriter has open.
 * This lets content.xml and styles.xml share one list, while meta.xml, settings.xml and the
 * manifest declare only the few namespaces they use.
 */
#include "exports/odf/odf_namespaces.h"

#include "platform/text/xml_writer.h"

namespace rs::engine {

void DeclareOdfNamespaces(XmlWriter& xml) {
  // Pairs of prefix attribute and namespace URI; the attributes are written in this order, each
  // pair once per call.
  static const char* const kNamespaces[][2] = {
      {"xmlns:office", "urn:oasis:names:tc:opendocument:xmlns:office:1.0"},
      {"xmlns:style", "urn:oasis:names:tc:opendocument:xmlns:style:1.0"},
      {"xmlns:text", "urn:oasis:names:tc:opendocument:xmlns:text:1.0"},
      {"xmlns:table", "urn:oasis:names:tc:opendocument:xmlns:table:1.0"},
      {"xmlns:draw", "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"},
      {"xmlns:fo", "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"},
      {"xmlns:xlink", "http://www.w3.org/1999/xlink"},
      {"xmlns:dc", "http://purl.org/dc/elements/1.1/"},
      {"xmlns:meta", "urn:oasis:names:tc:opendocument:xmlns:meta:1.0"},
      {"xmlns:number", "urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"},
      {"xmlns:svg", "urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"},
      {"xmlns:chart", "urn:oasis:names:tc:opendocument:xmlns:chart:1.0"},
      {"xmlns:dr3d", "urn:oasis:names:tc:opendocument:xmlns:dr3d:1.0"},
      {"xmlns:math", "http://www.w3.org/1998/Math/MathML"},
      {"xmlns:form", "urn:oasis:names:tc:opendocument:xmlns:form:1.0"},
      {"xmlns:script", "urn:oasis:names:tc:opendocument:xmlns:script:1.0"},
      {"xmlns:dom", "http://www.w3.org/2001/xml-events"},
      {"xmlns:xforms", "http://www.w3.org/2002/xforms"},
      {"xmlns:xsd", "http://www.w3.org/2001/XMLSchema"},
      {"xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance"},
  };
  // Structured bindings split each row into the attribute name and its value.
  for (const auto& [name, uri] : kNamespaces) xml.Attr(name, uri);
}

}  // namespace rs::engine
