// TGmlRtf: an RTF document parsed into a tree of nodes (rtf_node.h), with its font and colour
// tables. The rich-text views read their plain text from it (rtf_plain_text.h) and the RTF export
// splices rich text into its own document with it, renumbering fonts and colours.
//
// The text is untrusted input. Parsing never raises and never recurses: groups nest at most
// kMaxRtfDepth deep, numeric arguments are read wide and held within 32 bits, and the parse
// stops at the first byte where no node can be read (an unbalanced "}", a NUL byte, a backslash
// at the very end, a group opened deeper than the limit). Groups still open there, or at the end
// of the text, end there with what they hold, so the tree keeps everything read and writes back
// with balanced braces; ParseError() tells where and why the parse stopped.
//
// The document works on 8-bit text (bytes beyond ASCII stay as they are) and keeps the text:
// nodes refer to spans of it. One thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/rtf/rtf_node.h"

namespace rs::engine {

inline constexpr int kMaxRtfDepth = 256;

struct TGmlRtfParseError {
  size_t offset = 0;  // byte offset in the text where the parse stopped
  std::string message;
};

// A font-table entry: a view of its group "{\f1\fcharset204 Arial;}".
class TGmlRtfFont {
 public:
  explicit TGmlRtfFont(const TGmlRtfNode* group) : group_(group) {}
  // The argument of the first "f" control in the group; -1 without one.
  int GetIndex() const;
  // The argument of the first "fcharset" control; 0 without one.
  int GetCharset() const;
  // The group's first text run without one trailing ";"; empty without a text run.
  std::string GetName() const;
  const TGmlRtfNode* Group() const { return group_; }

 private:
  const TGmlRtfNode* group_;
};

// A colour-table entry: the "red", "green" and "blue" control words of one entry (not owned).
class TGmlRtfColor {
 public:
  TGmlRtfColor(const TGmlRtfControl* r, const TGmlRtfControl* g, const TGmlRtfControl* b) : r_(r), g_(g), b_(b) {}
  int32_t R() const { return r_->GetValue(); }
  int32_t G() const { return g_->GetValue(); }
  int32_t B() const { return b_->GetValue(); }
  // "\red%d\green%d\blue%d".
  std::string Serialize() const;

 private:
  const TGmlRtfControl *r_, *g_, *b_;
};

class TGmlRtf {
 public:
  // Parses the whole text. Raises "Range for parsing [0, %d) is out of bounds [0, %d)" for a
  // text shorter than two bytes, which cannot hold a group.
  explicit TGmlRtf(std::string text);
  ~TGmlRtf();
  TGmlRtf(const TGmlRtf&) = delete;
  TGmlRtf& operator=(const TGmlRtf&) = delete;

  const std::string& Text() const { return text_; }
  TGmlRtfNode& Root() { return *root_; }
  const TGmlRtfNode& Root() const { return *root_; }
  // Set when the parse stopped before the end of the text.
  const std::optional<TGmlRtfParseError>& ParseError() const { return parse_error_; }

  // The font table: every group that follows the first "fonttbl" control among its parent's
  // sub-nodes is one font (entries written without braces give none). The colour table: the
  // entries after the first "colortbl" control; the automatic colour (the empty first entry)
  // gives no item, so item i is RTF colour number i + 1. The tables are read at the first of
  // these calls; a colour table where a component repeats inside an entry, or whose last entry
  // is incomplete, raises "Invalid RTF color table".
  int FontsCount() const;
  const TGmlRtfFont* Font(int index) const;  // nullptr outside the table
  int ColorsCount() const;
  const TGmlRtfColor* Color(int index) const;  // nullptr outside the table

  // The byte at pos; raises "The specified index %d is out of bounds [0, %d]" outside the text.
  std::uint8_t Char(size_t pos) const;
  // Up to len bytes from pos, cut at the end of the text.
  std::string_view Copy(size_t pos, size_t len) const;

  // Appends the root's sub-nodes as RTF text.
  void Serialize(std::string& out) const;

 private:
  void ReadTables() const;
  void BuildTables() const;

  std::string text_;
  std::unique_ptr<TGmlRtfNode> root_;
  std::optional<TGmlRtfParseError> parse_error_;
  mutable bool tables_read_ = false;
  mutable std::optional<std::string> table_error_;  // raised again at every table access
  mutable std::vector<TGmlRtfFont> fonts_;
  mutable std::vector<TGmlRtfColor> colors_;
};

}  // namespace rs::engine
