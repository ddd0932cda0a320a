// How the bands of a report page relate: which group headers and footers, header and footer
// and detail bands belong to which data band. Derived from the band kinds and their vertical
// order on the page, the way report authors lay them out:
//   group headers (outermost first) and a header stand right above their data band;
//   detail data bands follow their master; a footer and the group footers (innermost first)
//   follow the data band (and its details) they close.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/model/band.h"
#include "engine/model/report_page.h"

namespace rs::engine {

struct DataNode {
  TfrxDataBand* band = nullptr;
  TfrxHeader* header = nullptr;
  TfrxFooter* footer = nullptr;
  std::vector<TfrxGroupHeader*> groups;        // outermost first
  std::vector<TfrxGroupFooter*> group_footers;  // same index as groups; may be null
  std::vector<std::unique_ptr<DataNode>> details;
  DataNode* master = nullptr;
};

struct PageLayout {
  TfrxBand* title = nullptr;
  TfrxPageHeader* page_header = nullptr;
  TfrxBand* column_header = nullptr;
  TfrxBand* column_footer = nullptr;
  TfrxPageFooter* page_footer = nullptr;
  TfrxBand* summary = nullptr;
  TfrxBand* overlay = nullptr;
  std::vector<std::unique_ptr<DataNode>> masters;
  // How deep each band of a data run nests: a group header one below the group around it, a data
  // band (with its header and footer) below its innermost group, a detail run below its master
  // band; child bands as the band that names them. Bands of the page itself are 0. The outline
  // nests its entries by it.
  std::unordered_map<const TfrxBand*, int> depth;

  int DepthOf(const TfrxBand* band) const {
    const auto it = depth.find(band);
    return it == depth.end() ? 0 : it->second;
  }
};

// Raises ReportError for layouts that have no meaning (a detail band with no master above it).
PageLayout BuildPageLayout(TfrxReportPage& page);

}  // namespace rs::engine
