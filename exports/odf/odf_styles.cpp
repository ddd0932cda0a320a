/*
 * Renders styles.xml as one string: the root with all namespaces and the version, three font
 * faces, the default paragraph styles, then one page layout per distinct layout and a master page
 * naming it. Layout i of OdfPageLayouts becomes "pm<i>" and "PageDef<i>", so the index LayoutOf
 * gives for a page matches these names.
 */
#include "exports/odf/odf_styles.h"

#include "exports/odf/odf_namespaces.h"
#include "exports/odf/odf_page_layouts.h"
#include "platform/text/number_text.h"
#include "platform/text/xml_writer.h"

namespace rs::engine {
namespace {

// A name made of a prefix and a number ("ce12"). Built by appending: GCC 12 warns wrongly about
// "literal" + std::string.
std::string Name(const char* prefix, long long number) {
  std::string name(prefix);
  AppendInt(name, number);
  return name;
}

// Report units per centimetre of paper, and millimetres per centimetre of margin.
constexpr double kPageUnitsPerCm = 37.8;

// The value as FixedText with `decimals` places, followed by the unit "cm".
std::string Cm(double value, int decimals) { return FixedText(value, decimals) + "cm"; }

// These are the names the default text properties use for western, Asian and complex fonts;
// "Tahoma1" is only a name, and its family is Tahoma.
void WriteFontFaces(XmlWriter& xml) {
  static const char* const kFaces[][2] = {
      {"Times New Roman", "'Times New Roman'"}, {"Arial Unicode MS", "'Arial Unicode MS'"}, {"Tahoma1", "Tahoma"}};
  xml.Start("office:font-face-decls");
  for (const auto& [name, family] : kFaces)
    xml.Start("style:font-face").Attr("style:name", name).Attr("svg:font-family", family).Attr("style:font-pitch", "variable").End();
  xml.End();
}

// Splits at the first '-' or '_': "en-US" gives language "en" and country "US", and "pt_BR" splits
// the same way. "en" or "en-" writes the language alone, since npos or a trailing separator leaves
// no country.
void WriteLanguage(XmlWriter& xml, const std::string& language, const char* language_attr, const char* country_attr) {
  const size_t dash = language.find_first_of("-_");
  xml.Attr(language_attr, language.substr(0, dash));
  if (dash != std::string::npos && dash + 1 < language.size()) xml.Attr(country_attr, language.substr(dash + 1));
}

// The same language is written three times, for western, Asian and complex text.
void WriteDefaultStyles(XmlWriter& xml, const std::string& language) {
  xml.Start("office:styles");
  xml.Start("style:default-style").Attr("style:family", "paragraph");
  xml.Start("style:paragraph-properties")
      .Attr("style:text-autospace", "ideograph-alpha")
      .Attr("style:punctuation-wrap", "hanging")
      .Attr("style:line-break", "strict")
      .Attr("style:writing-mode", "page")
      .End();
  xml.Start("style:text-properties").Attr("fo:color", "#000000");
  xml.Attr("style:font-name", "Times New Roman").Attr("fo:font-size", "12pt");
  WriteLanguage(xml, language, "fo:language", "fo:country");
  xml.Attr("style:font-name-asian", "Arial Unicode MS").Attr("style:font-size-asian", "12pt");
  WriteLanguage(xml, language, "style:language-asian", "style:country-asian");
  xml.Attr("style:font-name-complex", "Tahoma1").Attr("style:font-size-complex", "12pt");
  WriteLanguage(xml, language, "style:language-complex", "style:country-complex");
  xml.End().End();  // text-properties, default-style
  xml.Start("style:style").Attr("style:name", "Standard").Attr("style:family", "paragraph").Attr("style:class", "text").End();
  xml.End();  // office:styles
}

}  // namespace

std::string OdfStylesXml(const OdfPageLayouts& layouts, const std::string& language) {
  std::string out;
  XmlWriter xml(out);
  xml.Declaration();
  xml.Start("office:document-styles");
  // Declared right after the root's Start, before office:version and before any child.
  DeclareOdfNamespaces(xml);
  xml.Attr("office:version", kOdfVersion);
  WriteFontFaces(xml);
  WriteDefaultStyles(xml, language);
  // All layouts in one automatic-styles element and all master pages in one master-styles
  // element: the document has room for one of each.
  xml.Start("office:automatic-styles");
  for (size_t i = 0; i < layouts.Layouts().size(); ++i) {
    const OdfPageLayout& p = layouts.Layouts()[i];
    xml.Start("style:page-layout").Attr("style:name", Name("pm", i));
    xml.Start("style:page-layout-properties")
        .Attr("fo:page-width", Cm(p.width / kPageUnitsPerCm, 1))
        .Attr("fo:page-height", Cm(p.height / kPageUnitsPerCm, 1))
        .Attr("style:print-orientation", p.orientation == TfrxPrinterOrientation::poLandscape ? "landscape" : "portrait")
        .Attr("fo:margin-top", Cm(p.top_mm / 10, 3))
        .Attr("fo:margin-bottom", Cm(p.bottom_mm / 10, 3))
        .Attr("fo:margin-left", Cm(p.left_mm / 10, 3))
        .Attr("fo:margin-right", Cm(p.right_mm / 10, 3))
        .End();
    xml.End();
  }
  xml.End();
  xml.Start("office:master-styles");
  for (size_t i = 0; i < layouts.Layouts().size(); ++i) {
    // Built in the same order as the layouts above, so PageDef<i> always points at pm<i>.
    xml.Start("style:master-page").Attr("style:name", Name("PageDef", i));
    xml.Attr("style:page-layout-name", Name("pm", i)).End();
  }
  xml.End();
  xml.End();  // document-styles
  out += '\n';
  return out;
}

}  // namespace rs::engine
