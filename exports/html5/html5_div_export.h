// TfrxHTML5DivExport: the layered HTML export as the report server's HTML5 result uses it: an
// HTML5 document, links to anchors, navigation between page files, and pages drawn as framed
// sheets with a soft shadow.
#pragma once

#include "exports/html5/html_div_export.h"

namespace rs::engine {

class TfrxHTML5DivExport : public TfrxHTMLDivExport {
 public:
  TfrxHTML5DivExport();
};

}  // namespace rs::engine
