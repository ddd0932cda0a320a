/*
 * Reads a TfrxReport from template bytes, inflating gzip data first. Writes a report back as XML
 * text that begins with a UTF-8 declaration.
 */
#include "engine/template/template_io.h"

#include "engine/model/report.h"
#include "engine/report_error.h"
#include "engine/template/component_xml.h"
#include "engine/template/compressed_template.h"

namespace rs::engine {

void ReadTemplate(TfrxReport& report, const std::string& bytes, const std::string& source_name) {
  std::string inflated;
  // Compression is detected from the bytes themselves; plain text is parsed through the reference
  // below without a copy.
  if (IsGzipCompressed(bytes)) inflated = TemplateText(bytes, source_name);
  const std::string& xml = inflated.empty() ? bytes : inflated;
  const XmlSource source(source_name, xml);
  pugi::xml_document doc;
  ParseXml(doc, xml, source);
  pugi::xml_node root = doc.document_element();
  // A document with no element, for example one holding only a declaration, has no root.
  if (!root) throw ReportError(source_name + ":1: the template is empty");
  if (std::string_view(root.name()) != "TfrxReport")
    throw ReportError(source.Where(root) + ": the root element is <" + root.name() + ">, not <TfrxReport>");
  ReadComponentXml(root, report, source);
}

std::string WriteTemplate(const TfrxReport& report) {
  pugi::xml_document doc;
  // The declaration is appended before the components so that it heads the output.
  pugi::xml_node decl = doc.append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "utf-8";
  WriteComponentXml(doc, report);
  return XmlDocumentToString(doc);
}

}  // namespace rs::engine
