/*
 * Implements the tree operations and RTF writing of the node types. Each node owns its sub-nodes
 * through unique_ptr and keeps a plain pointer to its parent. Add, Remove and TakeFrom keep the
 * two in step, and SelfSubIndex finds a node's place by scanning its parent's list. Headers and
 * bodies resolve either to a node's own string or to a span of the document text. Serialize is
 * virtual: groups wrap their sub-nodes in braces, and SerializeSubNodes adds the separators that
 * keep neighbouring nodes reading as the same RTF.
 */
#include "engine/rtf/rtf_node.h"

#include <algorithm>
#include <cstdio>

#include "engine/report_error.h"
#include "engine/rtf/rtf_document.h"

namespace rs::engine {
namespace {

// Formats into a fixed 96-byte buffer; snprintf cuts a longer message short.
std::string RangeText(const char* format, int first, int last) {
  char text[96];
  std::snprintf(text, sizeof text, format, first, last);
  return text;
}

// Pre-order: the node is tested before its sub-nodes, and the limit is checked before entering
// each sub-node, so with max_count 2 the walk stops once two are found. An empty header matches
// every node.
void FindAllInto(TGmlRtfNode* node, std::string_view header, size_t max_count, std::vector<TGmlRtfNode*>& out) {
  if (header.empty() || node->HeaderView() == header) out.push_back(node);
  for (int i = 0; i < node->NodesCount() && (max_count == 0 || out.size() < max_count); ++i)
    FindAllInto(node->Node(i), header, max_count, out);
}

}  // namespace

TGmlRtfNode::~TGmlRtfNode() = default;

// Own data wins over the span; a node without a document resolves any span to an empty view.
std::string_view TGmlRtfNode::Resolve(const TGmlStr& s) const {
  if (s.Data) return *s.Data;
  return doc_ ? doc_->Copy(s.Pos, s.Len) : std::string_view();
}

TGmlRtfNode* TGmlRtfNode::Node(int index) const {
  if (index < 0 || index >= NodesCount()) return nullptr;
  return sub_nodes_[static_cast<size_t>(index)].get();
}

// The returned pointer stays valid when the list grows later, since the vector moves the
// unique_ptrs, not the nodes.
TGmlRtfNode* TGmlRtfNode::Add(std::unique_ptr<TGmlRtfNode> node) {
  node->parent_ = this;
  sub_nodes_.push_back(std::move(node));
  return sub_nodes_.back().get();
}

int TGmlRtfNode::SelfSubIndex() const {
  if (!parent_) return -1;
  const auto& list = parent_->sub_nodes_;
  // A linear scan comparing pointers with this.
  auto it = std::find_if(list.begin(), list.end(), [this](const auto& n) { return n.get() == this; });
  if (it == list.end()) throw ReportError("RTF node is not contained in the list of parent's subnodes");
  return static_cast<int>(it - list.begin());
}

std::vector<TGmlRtfNode*> TGmlRtfNode::Select(int first, int last) const {
  // On an empty node last becomes -1 while first is 0, so the check below raises even for
  // Select(0, -1).
  if (last == -1) last = NodesCount() - 1;
  if (first < 0 || last < first || last >= NodesCount())
    throw ReportError(RangeText("Invalid range of subnodes [%d, %d]", first, last));
  std::vector<TGmlRtfNode*> out;
  for (int i = first; i <= last; ++i) out.push_back(Node(i));
  return out;
}

// The index is found before the slot is moved from, because SelfSubIndex compares the list's
// pointers with this and needs parent_; parent_ is cleared only afterwards.
std::unique_ptr<TGmlRtfNode> TGmlRtfNode::Remove() {
  if (!parent_) return nullptr;
  auto& list = parent_->sub_nodes_;
  const int index = SelfSubIndex();
  std::unique_ptr<TGmlRtfNode> self = std::move(list[static_cast<size_t>(index)]);
  list.erase(list.begin() + index);
  parent_ = nullptr;
  return self;
}

// An out-of-range first gives an empty result and leaves the node untouched; otherwise the emptied
// slots are erased together after the moves.
std::vector<std::unique_ptr<TGmlRtfNode>> TGmlRtfNode::TakeFrom(int first) {
  std::vector<std::unique_ptr<TGmlRtfNode>> taken;
  if (first < 0 || first >= NodesCount()) return taken;
  for (auto it = sub_nodes_.begin() + first; it != sub_nodes_.end(); ++it) {
    (*it)->parent_ = nullptr;
    taken.push_back(std::move(*it));
  }
  sub_nodes_.erase(sub_nodes_.begin() + first, sub_nodes_.end());
  return taken;
}

// Tests sub-nodes only, never this node itself, going into each sub-node's subtree before its next
// sibling.
TGmlRtfNode* TGmlRtfNode::Find(std::string_view header) const {
  for (const auto& sub : sub_nodes_) {
    if (sub->HeaderView() == header) return sub.get();
    if (TGmlRtfNode* found = sub->Find(header)) return found;
  }
  return nullptr;
}

std::vector<TGmlRtfNode*> TGmlRtfNode::FindAll(std::string_view header, int max_count) {
  std::vector<TGmlRtfNode*> out;
  // Zero or a negative max_count both mean no limit.
  FindAllInto(this, header, max_count >= 1 ? static_cast<size_t>(max_count) : 0, out);
  return out;
}

void TGmlRtfNode::Serialize(std::string& out) const { SerializeSubNodes(out); }

void TGmlRtfNode::SerializeSubNodes(std::string& out, int first, int last) const {
  // Checked before the range, so an empty node writes nothing with the default arguments instead
  // of raising.
  if (sub_nodes_.empty()) return;
  if (last == -1) last = NodesCount() - 1;
  if (first < 0 || last < first || last >= NodesCount())
    throw ReportError(RangeText("Invalid range [%d, %d] for serialization", first, last));
  for (int i = first; i <= last; ++i) {
    const TGmlRtfNode& node = *sub_nodes_[static_cast<size_t>(i)];
    // The test is on the index in the whole list, so a range starting at 2 still puts a newline
    // before a group at index 2.
    if (node.Kind() == TGmlRtfKind::kGroup && i != 0) out += '\n';
    node.Serialize(out);
    // The blank ends the control word, so that the text (or data) after it is not read as part
    // of it.
    const TGmlRtfNode* next = Node(i + 1);
    // Node returns nullptr past the end of the list. A control before Bold is written as \b Bold;
    // before a group, symbol or another control no blank is added.
    if (node.Kind() == TGmlRtfKind::kControl && next &&
        (next->Kind() == TGmlRtfKind::kText || next->Kind() == TGmlRtfKind::kBinary))
      out += ' ';
  }
}

void TGmlRtfGroup::Serialize(std::string& out) const {
  out += '{';
  SerializeSubNodes(out);
  out += '}';
}

void TGmlRtfText::Serialize(std::string& out) const {
  for (char c : BodyView())
    if (c != '\r' && c != '\n') out += c;
}

int32_t TGmlRtfControl::GetValue() const {
  if (!has_arg_) throw ReportError("RTF control word doesn't have a value");
  return arg_;
}

void TGmlRtfControl::Serialize(std::string& out) const {
  const std::string_view name = HeaderView();
  // The newline goes before the backslash, between words, where RTF reads it as nothing.
  if (name == "par" || name == "pard") out += '\n';
  out += '\\';
  out += name;
  // A negative argument keeps its sign, e.g. \li-360.
  if (has_arg_) out += std::to_string(arg_);
}

void TGmlRtfNumber::Serialize(std::string& out) const {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\'";
  // Two lowercase hex digits, high nibble first: 233 is written \'e9.
  out += kHex[value_ >> 4];
  out += kHex[value_ & 15];
}

void TGmlRtfSymbol::Serialize(std::string& out) const {
  out += '\\';
  out += symbol_;
}

// Decides by Kind() alone, without RTTI; a null node gives nullptr.
TGmlRtfControl* AsControl(TGmlRtfNode* node) {
  return node && node->Kind() == TGmlRtfKind::kControl ? static_cast<TGmlRtfControl*>(node) : nullptr;
}

const TGmlRtfControl* AsControl(const TGmlRtfNode* node) {
  return node && node->Kind() == TGmlRtfKind::kControl ? static_cast<const TGmlRtfControl*>(node) : nullptr;
}

}  // namespace rs::engine
