#include "exports/html5/html5_div_export.h"

namespace rs::engine {

TfrxHTML5DivExport::TfrxHTML5DivExport() {
  HTML5 = true;
  ExportAnchors = true;
  Navigation = true;
  FilterDesc = "HTML5 layered";
  TfrxCSSStyle& page = PageStyle();
  page.Add("border", "1mm solid orange");
  page.Add("margin", "5mm");
  // White paper also where the host page around the report has a colour of its own.
  page.Add("background", "white");
  page.AddPrefixed("box-shadow", "3mm 3mm 3mm gray");
  page.AddPrefixed("border-radius", "2mm");
}

}  // namespace rs::engine
