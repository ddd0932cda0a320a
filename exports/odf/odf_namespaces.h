// The namespace declarations of the OpenDocument parts (content.xml and styles.xml carry them
// all), and the version every part declares.
#pragma once

namespace rs {
class XmlWriter;
}

namespace rs::engine {

inline constexpr const char* kOdfVersion = "1.2";

// Adds the xmlns attributes to the start tag just written: office, style, text, table, draw, fo,
// xlink, dc, meta, number, svg, chart, dr3d, math, form, script, dom, xforms, xsd, xsi.
void DeclareOdfNamespaces(XmlWriter& xml);

}  // namespace rs::engine
