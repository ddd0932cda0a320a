/*
 * Turns the flat list of levelled items into a tree of kept nodes, reserves object numbers for the
 * root and then for the nodes depth first, and writes the root followed by each item. Each item
 * carries its parent, sibling and child references and a destination. Every number is reserved
 * before any object is written, because an item refers to the numbers of siblings and children
 * that are written after it.
 */
#include "exports/pdf/pdf_outline.h"

#include <cmath>

#include "exports/pdf/pdf_file_writer.h"
#include "exports/pdf/pdf_syntax.h"

namespace rs::pdf {
namespace {

struct Node {
  const engine::TfrxOutlineItem* item = nullptr;
  PdfPageTarget page;
  int number = 0;
  int parent = -1;  // index of the parent node, -1 for the root's children
  std::vector<int> children;
};

void AppendRef(std::string& out, const char* key, int number) {
  out += key;
  out += ' ';
  AppendInteger(out, number);
  out += " 0 R";
}

// Items and their descendants, counted for /Count.
int CountAll(const std::vector<Node>& nodes, const std::vector<int>& children) {
  int count = static_cast<int>(children.size());
  for (int child : children) count += CountAll(nodes, nodes[child].children);
  return count;
}

}  // namespace

int WriteOutline(PdfFileWriter& writer, const std::vector<engine::TfrxOutlineItem>& items,
                 const std::function<PdfPageTarget(int)>& page_of) {
  std::vector<Node> nodes;
  std::vector<int> top;
  std::vector<std::pair<int, int>> open;  // (level, node) of the kept items a later item may nest in
  for (const engine::TfrxOutlineItem& item : items) {
    const PdfPageTarget page = page_of(item.Page);
    if (page.number == 0) continue;
    while (!open.empty() && open.back().first >= item.Level) open.pop_back();
    Node node;
    node.item = &item;
    node.page = page;
    node.parent = open.empty() ? -1 : open.back().second;
    const int index = static_cast<int>(nodes.size());
    if (node.parent < 0) top.push_back(index);
    else nodes[node.parent].children.push_back(index);
    nodes.push_back(node);
    open.emplace_back(item.Level, index);
  }
  // Nothing is reserved in the writer when no item was kept.
  if (nodes.empty()) return 0;
  // Numbers in the order the objects are written: the root, then depth first.
  const int root = writer.Reserve();
  // A std::function, so that the lambda can call itself for the children.
  std::function<void(const std::vector<int>&)> number = [&](const std::vector<int>& list) {
    for (int i : list) {
      nodes[i].number = writer.Reserve();
      number(nodes[i].children);
    }
  };
  number(top);

  std::string body = "<</Type/Outlines";
  AppendRef(body, "/First", nodes[top.front()].number);
  AppendRef(body, "/Last", nodes[top.back()].number);
  body += "/Count ";
  AppendInteger(body, CountAll(nodes, top));
  body += ">>";
  writer.WriteObject(root, body);

  std::function<void(const std::vector<int>&, int)> write = [&](const std::vector<int>& list, int parent_number) {
    for (std::size_t k = 0; k < list.size(); ++k) {
      const Node& node = nodes[list[k]];
      std::string item = "<</Title ";
      AppendTextString(item, node.item->Text);
      AppendRef(item, "/Parent", parent_number);
      if (k > 0) AppendRef(item, "/Prev", nodes[list[k - 1]].number);
      if (k + 1 < list.size()) AppendRef(item, "/Next", nodes[list[k + 1]].number);
      if (!node.children.empty()) {
        AppendRef(item, "/First", nodes[node.children.front()].number);
        AppendRef(item, "/Last", nodes[node.children.back()].number);
        item += "/Count ";
        // An item's /Count is its direct children only, while the root's /Count counts every
        // descendant.
        AppendInteger(item, static_cast<std::int64_t>(node.children.size()));
      }
      item += "/Dest[";
      AppendInteger(item, node.page.number);
      item += " 0 R/XYZ 0 ";
      AppendInteger(item, std::lround(node.page.height - node.item->Top * 0.75));
      item += " null]>>";
      writer.WriteObject(node.number, item);
      // Children are written right after their parent, in the same depth-first order in which
      // their numbers were reserved.
      write(node.children, node.number);
    }
  };
  write(top, root);
  return root;
}

}  // namespace rs::pdf
