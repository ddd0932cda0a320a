/*
 * Turns the report's outline items into row anchors and a nested list of links. Place must run
 * first: it maps each item to a grid row and picks one id per row. RowId then gives that id while
 * the table rows are written, and TreeHtml links each node to its row's id. StyleSheet and Script
 * are fixed text; the script puts a +/- toggle before each nested list so that branches can fold.
 */
#include "exports/html/html_outline.h"

#include <algorithm>

#include "exports/html/html_text.h"

namespace rs::engine {

void HtmlOutline::Place(const std::vector<double>& row_bottoms, const std::function<double(int)>& page_start) {
  // Both vectors are rebuilt, so Place can run again, and every item starts unlinked (-1).
  rows_.assign(items_.size(), -1);
  row_ids_.assign(row_bottoms.size(), {});
  for (size_t i = 0; i < items_.size(); ++i) {
    const double start = page_start(items_[i].Page);
    // Items whose page was not exported, or any item when the grid has no rows, stay unlinked.
    if (start < 0 || row_bottoms.empty()) continue;
    const int place = HtmlRound(start + items_[i].Top);
    // The first row whose rounded bottom lies below the rounded place holds the item. With bottoms
    // 20, 45, 80, a place of 45 gives row 2, because 45 is not greater than 45; a place past the
    // last bottom falls into the last row.
    auto it = std::find_if(row_bottoms.begin(), row_bottoms.end(), [&](double b) { return HtmlRound(b) > place; });
    const int row = it == row_bottoms.end() ? static_cast<int>(row_bottoms.size()) - 1 : static_cast<int>(it - row_bottoms.begin());
    rows_[i] = row;
    // Only the first item in a row names it, and later items reuse that id; an item with no text
    // gets "outline" plus its index.
    if (row_ids_[row].empty()) row_ids_[row] = items_[i].Text.empty() ? "outline" + std::to_string(i) : items_[i].Text;
  }
}

std::string HtmlOutline::RowId(int row) const {
  if (row < 0 || row >= static_cast<int>(row_ids_.size()) || row_ids_[row].empty()) return {};
  return " id=\"" + HtmlEscape(row_ids_[row]) + "\"";
}

std::string HtmlOutline::TreeHtml() const {
  std::string html = "<ul class=\"outlineCSS\">";
  int level = 0;
  bool open_item = false;
  for (size_t i = 0; i < items_.size(); ++i) {
    // The level may rise by only one step at a time and never goes below 0, so levels 0 then 3
    // open just one <ul> for the second item.
    const int target = std::max(0, std::min(items_[i].Level, level + 1));
    // A deeper level opens its list inside the item that is still open, which is why open_item is
    // cleared rather than the item closed.
    if (target > level) {
      html += "<ul>";
      open_item = false;
    }
    // Stepping back closes each deeper list together with the item that holds it.
    for (; level > target; --level) html += "</li></ul>";
    if (open_item) html += "</li>";
    level = target;
    // An unlinked item gets href="#", which points to the top of the document.
    const std::string id = rows_.size() > i && rows_[i] >= 0 ? row_ids_[rows_[i]] : std::string();
    html += "<li><a class = \"outlineNode\" href=\"#" + HtmlEscape(id) + "\">" + HtmlEscape(items_[i].Text) + "</a>";
    open_item = true;
  }
  // Closes every list still open, back to level 0, before closing the outer list.
  for (; level > 0; --level) html += "</li></ul>";
  if (open_item) html += "</li>";
  return html + "</ul>";
}

const char* HtmlOutline::StyleSheet() {
  return ".outlineCSS, .outlineCSS ul {list-style: none; margin: 0; padding-left: 14px;}\r\n"
         ".outlineCSS li {font: 12px Tahoma, Arial, sans-serif; white-space: nowrap;}\r\n"
         ".drop, .dropM {cursor: pointer; display: inline-block; width: 12px; color: #555;}\r\n"
         ".outlineNode {color: #1a4f8b; text-decoration: none;}\r\n"
         ".outlineNode:hover {text-decoration: underline;}\r\n"
         ".blockOutline {vertical-align: top;}\r\n"
         ".blockReport {vertical-align: top;}\r\n"
         ".blockTableOutline {float: left; max-width: 260px; height: 100%; margin-right: 8px;}";
}

const char* HtmlOutline::Script() {
  return "<script type=\"text/javascript\">\r\n"
         "(function () {\r\n"
         "  var lists = document.querySelectorAll('.outlineCSS ul');\r\n"
         "  for (var i = 0; i < lists.length; i++) {\r\n"
         "    var list = lists[i], toggle = document.createElement('span');\r\n"
         "    toggle.className = 'dropM'; toggle.textContent = '-';\r\n"
         "    toggle.onclick = (function (l, t) { return function () {\r\n"
         "      var hide = l.style.display !== 'none';\r\n"
         "      l.style.display = hide ? 'none' : ''; t.textContent = hide ? '+' : '-';\r\n"
         "      t.className = hide ? 'drop' : 'dropM'; }; })(list, toggle);\r\n"
         "    list.parentNode.insertBefore(toggle, list.parentNode.firstChild);\r\n"
         "  }\r\n"
         "})();\r\n"
         "</script>";
}

}  // namespace rs::engine
