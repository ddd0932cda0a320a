// styles.xml of an OpenDocument package: the default paragraph style (font, language), the base
// paragraph style "Standard" the automatic styles derive from, and one page layout "pm<i>" with
// its master page "PageDef<i>" per distinct page layout of the report.
#pragma once

#include <string>

namespace rs::engine {

class OdfPageLayouts;

// `language`: "en" or "en-US" style; the country is written only when it is given.
std::string OdfStylesXml(const OdfPageLayouts& layouts, const std::string& language);

}  // namespace rs::engine
