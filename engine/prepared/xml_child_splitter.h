// Cuts an XML document arriving in pieces into its root's start tag and its root's child
// elements, each handed out whole as soon as it is complete, so a long document (a prepared
// report of many pages) is read one child at a time, never whole. It only follows tags, quotes,
// comments, CDATA sections and processing instructions to find where elements end; the caller
// parses each child itself.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace rs::engine {

class XmlChildSplitter {
 public:
  using ChildSink = std::function<void(std::string_view element)>;
  explicit XmlChildSplitter(ChildSink sink) : sink_(std::move(sink)) {}

  void Feed(std::string_view piece);
  // Whether the root element has been closed (or was empty).
  bool Complete() const { return done_; }
  // The root's start tag as written, e.g. <PreparedReport Version="1" PageCount="3">; empty
  // before it has come.
  const std::string& RootTag() const { return root_tag_; }

 private:
  enum class Mode { kText, kTagStart, kTag, kComment, kCData, kInstruction, kDeclaration };
  void Scan();
  bool SkipTo(std::string_view end);
  void EndOfTag();

  ChildSink sink_;
  std::string pending_;  // what is not handed out yet
  size_t scan_ = 0;      // how far pending_ is read
  size_t tag_at_ = 0;    // where the tag being read starts
  size_t child_at_ = 0;  // where the child being read starts
  Mode mode_ = Mode::kText;
  char quote_ = 0;
  bool closing_ = false;
  int depth_ = 0;  // 0: before the root, 1: in the root, 2 and more: in a child
  bool done_ = false;
  std::string root_tag_;
};

}  // namespace rs::engine
