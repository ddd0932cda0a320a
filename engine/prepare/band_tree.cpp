/*
 * Builds a PageLayout from a report page's bands. It gathers the bands, sorts them top to bottom
 * and walks them once. Page-level bands go into single slots. Group headers and a header wait
 * until the next data band takes them. A master data band starts a new tree, and a detail band
 * joins the latest master. Footers and group footers attach upward from the last data band. Only
 * after the whole tree is built are depths set over it, and then child bands take the depth of the
 * band whose Child chain reaches them.
 */
#include "engine/prepare/band_tree.h"

#include <algorithm>

#include "engine/report_error.h"

namespace rs::engine {

namespace {

// Group i of the node and its footer get base + i. The data band, its header and footer get one
// past the last group, and detail nodes start one deeper. Example: a master with two groups at
// base 0 gives the groups 0 and 1, the data band 2, and a detail's first group 3.
void SetDepths(const DataNode& node, int base, PageLayout& layout) {
  for (size_t i = 0; i < node.groups.size(); ++i) {
    layout.depth[node.groups[i]] = base + static_cast<int>(i);
    if (node.group_footers[i]) layout.depth[node.group_footers[i]] = base + static_cast<int>(i);
  }
  const int own = base + static_cast<int>(node.groups.size());
  for (const TfrxBand* band : {static_cast<const TfrxBand*>(node.band), static_cast<const TfrxBand*>(node.header),
                               static_cast<const TfrxBand*>(node.footer)})
    if (band) layout.depth[band] = own;
  for (const auto& detail : node.details) SetDepths(*detail, own + 1, layout);
}

// Child bands nest as the band that names them (a chain of children as its first band).
void SetChildDepths(const std::vector<TfrxBand*>& bands, PageLayout& layout) {
  for (const TfrxBand* band : bands) {
    const TfrxBand* link = band;
    // The hop count is bounded by the number of bands, so a Child chain that loops back cannot run
    // forever.
    for (size_t hops = 0; hops < bands.size() && !link->Child.empty(); ++hops) {
      const auto next = std::find_if(bands.begin(), bands.end(), [&](const TfrxBand* b) { return b->Name == link->Child; });
      // A band that already has a depth stops the chain, so the first chain to reach a child band
      // decides its depth.
      if (next == bands.end() || layout.depth.count(*next)) break;
      // Every link takes the depth of the chain's first band, not of the link before it.
      layout.depth[*next] = layout.DepthOf(band);
      link = *next;
    }
  }
}

}  // namespace

PageLayout BuildPageLayout(TfrxReportPage& page) {
  std::vector<TfrxBand*> bands;
  for (const auto& child : page.Children())
    if (auto* band = dynamic_cast<TfrxBand*>(child.get())) bands.push_back(band);
  // The pass below matches bands by vertical position, so it needs them top to bottom. The stable
  // sort keeps page child order for bands at equal Top.
  std::stable_sort(bands.begin(), bands.end(), [](const TfrxBand* a, const TfrxBand* b) { return a->Top < b->Top; });

  PageLayout layout;
  std::vector<TfrxGroupHeader*> pending_groups;
  TfrxHeader* pending_header = nullptr;
  DataNode* master = nullptr;
  DataNode* last = nullptr;
  auto where = [&](const TfrxBand* b) { return "page " + page.Name + ", band " + b->Name; };

  for (TfrxBand* band : bands) {
    // A Child name must point at another band of kind Child on this page; anything else raises
    // before the band is filed.
    if (!band->Child.empty()) {
      const auto child = std::find_if(bands.begin(), bands.end(), [&](const TfrxBand* b) { return b->Name == band->Child; });
      if (child == bands.end() || (*child)->Kind() != BandKind::Child || *child == band)
        throw ReportError(where(band) + ": Child names \"" + band->Child + "\", which is not a child band (TfrxChild) of this page");
    }
    switch (band->Kind()) {
      case BandKind::ReportTitle: layout.title = band; break;
      case BandKind::PageHeader: layout.page_header = static_cast<TfrxPageHeader*>(band); break;
      case BandKind::ColumnHeader: layout.column_header = band; break;
      case BandKind::ColumnFooter: layout.column_footer = band; break;
      case BandKind::PageFooter: layout.page_footer = static_cast<TfrxPageFooter*>(band); break;
      case BandKind::ReportSummary: layout.summary = band; break;
      case BandKind::Overlay: layout.overlay = band; break;
      case BandKind::Child: break;  // printed through the band that names it
      // Sorted by Top, the headers arrive outermost first, which is the order DataNode::groups
      // expects.
      case BandKind::GroupHeader: pending_groups.push_back(static_cast<TfrxGroupHeader*>(band)); break;
      // Only one header waits at a time; a second Header before any data band replaces the first.
      case BandKind::Header: pending_header = static_cast<TfrxHeader*>(band); break;
      case BandKind::MasterData:
      case BandKind::DetailData: {
        auto node = std::make_unique<DataNode>();
        node->band = static_cast<TfrxDataBand*>(band);
        node->groups = std::move(pending_groups);
        node->group_footers.assign(node->groups.size(), nullptr);
        node->header = pending_header;
        // The moved-from vector is cleared so that it is surely empty for the next run of group
        // headers.
        pending_groups.clear();
        pending_header = nullptr;
        last = node.get();
        // This node becomes the parent of every following detail band until the next master band.
        if (band->Kind() == BandKind::MasterData) {
          master = node.get();
          layout.masters.push_back(std::move(node));
        } else {
          if (!master) throw ReportError(where(band) + ": a detail data band needs a master data band above it");
          node->master = master;
          master->details.push_back(std::move(node));
        }
        break;
      }
      case BandKind::Footer: {
        // The data band right above; once that has its footer, the next one closes its master.
        DataNode* node = last;
        while (node && node->footer) node = node->master;
        // Reached when no data band came before, or every one up the chain already has its footer.
        if (!node) throw ReportError(where(band) + ": a footer band needs a data band above it");
        node->footer = static_cast<TfrxFooter*>(band);
        break;
      }
      case BandKind::GroupFooter: {
        auto* footer = static_cast<TfrxGroupFooter*>(band);
        bool placed = false;
        // The innermost open group of the last data band, then of its master.
        for (DataNode* node = last; node && !placed; node = node->master) {
          // The index runs from the last group down to 0, and the test comes before the decrement,
          // so the unsigned index never wraps. Example: groups [A, B] with B already closed give
          // this footer to A.
          for (size_t i = node->groups.size(); i-- > 0;) {
            if (!node->group_footers[i]) {
              node->group_footers[i] = footer;
              placed = true;
              break;
            }
          }
        }
        if (!placed) throw ReportError(where(band) + ": a group footer needs a group header above it");
        break;
      }
    }
  }
  // Group headers after the last data band have nothing to head.
  if (!pending_groups.empty())
    throw ReportError(where(pending_groups.front()) + ": a group header needs a data band below it");
  // Depths wait until now because footers and group footers attach to nodes after the nodes were
  // made. Child depths come last so that DepthOf sees the data-run depths.
  for (const auto& master : layout.masters) SetDepths(*master, 0, layout);
  SetChildDepths(bands, layout);
  return layout;
}

}  // namespace rs::engine
