// The nodes of a parsed RTF document (TGmlRtf, rtf_document.h): groups "{...}", runs of plain
// text, control words ("\fs20"), hexadecimal characters ("\'e9"), control symbols ("\~") and
// the raw bytes that follow "\binN".
//
// Nodes do not copy the document's bytes: a header or body is a span (TGmlStr) of the text the
// document keeps, until SetHeader/SetBody gives it a value of its own. Every node belongs to one
// document, which must outlive it, and is owned by its parent's list of sub-nodes (the root by
// the document). One thread at a time.
//
// Misuse (an index outside a list, GetValue on a control word without argument) raises
// ReportError with the texts given at each operation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rs::engine {

class TGmlRtf;

// A piece of text: its own Data when set, else Len bytes of the document text from Pos (cut at
// the end of the text).
struct TGmlStr {
  size_t Pos = 0;
  size_t Len = 0;
  std::optional<std::string> Data;
};

enum class TGmlRtfKind : std::uint8_t { kRoot, kGroup, kText, kControl, kNumber, kSymbol, kBinary };

class TGmlRtfNode {
 public:
  TGmlRtfNode(TGmlRtf* doc, TGmlRtfKind kind) : doc_(doc), kind_(kind) {}
  virtual ~TGmlRtfNode();
  TGmlRtfNode(const TGmlRtfNode&) = delete;
  TGmlRtfNode& operator=(const TGmlRtfNode&) = delete;

  TGmlRtfKind Kind() const { return kind_; }
  TGmlRtf* Doc() const { return doc_; }
  TGmlRtfNode* Parent() const { return parent_; }

  // The header (a control word's name) and the body (a text run's bytes), resolved against the
  // document's text.
  std::string GetHeader() const { return std::string(HeaderView()); }
  std::string GetBody() const { return std::string(BodyView()); }
  std::string_view HeaderView() const { return Resolve(header_); }
  std::string_view BodyView() const { return Resolve(body_); }
  void SetHeader(std::string value) { header_.Data = std::move(value); }
  void SetBody(std::string value) { body_.Data = std::move(value); }
  void SetHeaderSpan(size_t pos, size_t len) { header_ = {pos, len, std::nullopt}; }
  void SetBodySpan(size_t pos, size_t len) { body_ = {pos, len, std::nullopt}; }

  int NodesCount() const { return static_cast<int>(sub_nodes_.size()); }
  // nullptr for an index outside the list.
  TGmlRtfNode* Node(int index) const;
  bool Empty() const { return sub_nodes_.empty(); }
  // Appends `node` (taking it) and makes this its parent; returns it.
  TGmlRtfNode* Add(std::unique_ptr<TGmlRtfNode> node);

  // The node's place among its parent's sub-nodes; -1 without a parent. Raises "RTF node is not
  // contained in the list of parent's subnodes" when the parent does not list it.
  int SelfSubIndex() const;
  // Sub-nodes first..last (last = -1: up to the last one), not owned. Raises "Invalid range of
  // subnodes [%d, %d]" for first < 0, last < first or last past the list.
  std::vector<TGmlRtfNode*> Select(int first, int last) const;
  // Takes the node out of its parent's sub-nodes and hands it to the caller (dropping the result
  // destroys it and its subtree). Without a parent: nullptr, and the node stays where it is.
  std::unique_ptr<TGmlRtfNode> Remove();
  // Takes sub-nodes first..end out of this node, in order.
  std::vector<std::unique_ptr<TGmlRtfNode>> TakeFrom(int first);

  // The first node below this one, depth-first pre-order, whose header is exactly `header`.
  TGmlRtfNode* Find(std::string_view header) const;
  // This node and every node below it whose header is `header` (every node when it is empty), in
  // depth-first pre-order; with max_count >= 1 the walk stops once that many are found.
  std::vector<TGmlRtfNode*> FindAll(std::string_view header, int max_count = 0);

  // Appends the node as RTF text.
  virtual void Serialize(std::string& out) const;
  // Appends sub-nodes first..last (last = -1: the last one); nothing when there are none. Raises
  // "Invalid range [%d, %d] for serialization" for a range outside the list.
  void SerializeSubNodes(std::string& out, int first = 0, int last = -1) const;

 private:
  std::string_view Resolve(const TGmlStr& s) const;

  TGmlRtf* doc_;
  TGmlRtfKind kind_;
  TGmlRtfNode* parent_ = nullptr;
  TGmlStr header_, body_;
  std::vector<std::unique_ptr<TGmlRtfNode>> sub_nodes_;
};

// "{" sub-nodes "}".
class TGmlRtfGroup final : public TGmlRtfNode {
 public:
  explicit TGmlRtfGroup(TGmlRtf* doc) : TGmlRtfNode(doc, TGmlRtfKind::kGroup) {}
  void Serialize(std::string& out) const override;
};

// A run of plain text; its body is the run. Written without its CR and LF bytes, which RTF
// ignores in text.
class TGmlRtfText final : public TGmlRtfNode {
 public:
  explicit TGmlRtfText(TGmlRtf* doc) : TGmlRtfNode(doc, TGmlRtfKind::kText) {}
  void Serialize(std::string& out) const override;
};

// The N bytes after a "\binN" control word: data, not text, written back exactly.
class TGmlRtfBinary final : public TGmlRtfNode {
 public:
  explicit TGmlRtfBinary(TGmlRtf* doc) : TGmlRtfNode(doc, TGmlRtfKind::kBinary) {}
  void Serialize(std::string& out) const override { out += BodyView(); }
};

// A control word: the header is its name, the argument is optional.
class TGmlRtfControl final : public TGmlRtfNode {
 public:
  explicit TGmlRtfControl(TGmlRtf* doc) : TGmlRtfNode(doc, TGmlRtfKind::kControl) {}
  bool HasArg() const { return has_arg_; }
  // Raises "RTF control word doesn't have a value" without an argument.
  int32_t GetValue() const;
  void SetValue(int32_t value) {
    arg_ = value;
    has_arg_ = true;
  }
  void Serialize(std::string& out) const override;

 private:
  bool has_arg_ = false;
  int32_t arg_ = 0;
};

// A hexadecimal character "\'hh".
class TGmlRtfNumber final : public TGmlRtfNode {
 public:
  TGmlRtfNumber(TGmlRtf* doc, std::uint8_t value) : TGmlRtfNode(doc, TGmlRtfKind::kNumber), value_(value) {}
  std::uint8_t Value() const { return value_; }
  void Serialize(std::string& out) const override;

 private:
  std::uint8_t value_;
};

// A control symbol: a backslash and one byte that is not a letter ("\~", "\*", "\\", "\{").
class TGmlRtfSymbol final : public TGmlRtfNode {
 public:
  TGmlRtfSymbol(TGmlRtf* doc, char symbol) : TGmlRtfNode(doc, TGmlRtfKind::kSymbol), symbol_(symbol) {}
  char Symbol() const { return symbol_; }
  void Serialize(std::string& out) const override;

 private:
  char symbol_;
};

// The node as a control word; nullptr for any other node (or nullptr).
TGmlRtfControl* AsControl(TGmlRtfNode* node);
const TGmlRtfControl* AsControl(const TGmlRtfNode* node);

}  // namespace rs::engine
