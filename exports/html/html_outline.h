// The report's outline as a tree of links beside an HTML table document. Each node links to the
// row where its place in the stacked pages falls; nodes that fall into the same row share the
// first one's anchor.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/prepared/prepared_pages.h"

namespace rs::engine {

class HtmlOutline {
 public:
  explicit HtmlOutline(std::vector<TfrxOutlineItem> items) : items_(std::move(items)) {}

  bool Empty() const { return items_.empty(); }
  // Finds each node's row: row_bottoms are the bottom edges of the rows in order; page_start
  // gives where a report page (0-based) starts in the stacked grid, or a negative value when the
  // page was not exported (its nodes are left out).
  void Place(const std::vector<double>& row_bottoms, const std::function<double(int)>& page_start);
  // ` id="..."` for a row that is a node's target, else empty.
  std::string RowId(int row) const;
  // The nested list of links.
  std::string TreeHtml() const;

  static const char* StyleSheet();
  static const char* Script();

 private:
  std::vector<TfrxOutlineItem> items_;
  std::vector<int> rows_;            // per item: the row it links to, -1 for none
  std::vector<std::string> row_ids_;  // per row: the id, empty for none
};

}  // namespace rs::engine
