/*
 * Implements the RTF document's font and colour tables and its bounds-checked access to the kept
 * text. The constructor parses once and keeps where parsing stopped instead of throwing. The
 * tables are built on the first table access, only once; a table error is stored and thrown again
 * at every later access. Font and colour entries point into nodes owned by root_, so they stay
 * valid only while the document lives and those nodes are not removed.
 */
#include "engine/rtf/rtf_document.h"

#include <cstdio>

#include "engine/report_error.h"
#include "engine/rtf/rtf_parser.h"

namespace rs::engine {
namespace {

// Find searches the whole subtree depth-first, so a nested control with that name can match, not
// only a direct child.
const TGmlRtfControl* FirstControl(const TGmlRtfNode& group, std::string_view name) {
  return AsControl(group.Find(name));
}

}  // namespace

int TGmlRtfFont::GetIndex() const {
  const TGmlRtfControl* f = FirstControl(*group_, "f");
  // An "f" written without digits counts as no index, so GetValue is only called when it cannot
  // raise.
  return f && f->HasArg() ? f->GetValue() : -1;
}

int TGmlRtfFont::GetCharset() const {
  const TGmlRtfControl* charset = FirstControl(*group_, "fcharset");
  return charset && charset->HasArg() ? charset->GetValue() : 0;
}

// Takes the first text run only; for {\f1\fcharset0 Arial;} the blank after the control belongs to
// it, the run is "Arial;" and the name "Arial".
std::string TGmlRtfFont::GetName() const {
  for (int i = 0; i < group_->NodesCount(); ++i) {
    const TGmlRtfNode* node = group_->Node(i);
    if (node->Kind() != TGmlRtfKind::kText) continue;
    std::string name = node->GetBody();
    if (!name.empty() && name.back() == ';') name.pop_back();
    return name;
  }
  return {};
}

std::string TGmlRtfColor::Serialize() const {
  return "\\red" + std::to_string(R()) + "\\green" + std::to_string(G()) + "\\blue" + std::to_string(B());
}

TGmlRtf::TGmlRtf(std::string text) : text_(std::move(text)) {
  // Two bytes are the least a group "{}" needs; the message gives the text's size as both bounds.
  if (text_.size() < 2) {
    char message[96];
    std::snprintf(message, sizeof message, "Range for parsing [0, %zu) is out of bounds [0, %zu)", text_.size(),
                  text_.size());
    throw ReportError(message);
  }
  root_ = std::make_unique<TGmlRtfNode>(this, TGmlRtfKind::kRoot);
  root_->SetBodySpan(0, text_.size());
  // Parse problems are kept rather than thrown, so a damaged text still gives a tree of what was
  // read.
  parse_error_ = ParseRtfNodes(*this, text_, *root_);
}

TGmlRtf::~TGmlRtf() = default;

void TGmlRtf::ReadTables() const {
  // The flag is set before BuildTables runs, so a failed build is not retried; entries it added
  // before failing stay in the vectors but every access throws first.
  if (!tables_read_) {
    tables_read_ = true;
    try {
      BuildTables();
    } catch (const ReportError& e) {
      table_error_ = e.what();
    }
  }
  if (table_error_) throw ReportError(*table_error_);
}

void TGmlRtf::BuildTables() const {
  if (const TGmlRtfNode* fonttbl = root_->Find("fonttbl")) {
    // Fonts are the group siblings after the fonttbl control, i.e. the groups in {\fonttbl{\f0
    // ...}{\f1 ...}}; text runs and controls there are skipped.
    const TGmlRtfNode& holder = *fonttbl->Parent();
    for (int i = fonttbl->SelfSubIndex() + 1; i < holder.NodesCount(); ++i)
      if (holder.Node(i)->Kind() == TGmlRtfKind::kGroup) fonts_.emplace_back(holder.Node(i));
  }
  const TGmlRtfNode* colortbl = root_->Find("colortbl");
  if (!colortbl) return;
  const TGmlRtfNode& holder = *colortbl->Parent();
  // An entry is complete once all three slots are filled, in any order; ";" separators are text
  // runs and other controls are skipped. \red0\green0\blue0;\red255\green0\blue0; gives two
  // entries, while a second \red before \green and \blue raises.
  const TGmlRtfControl* slots[3] = {nullptr, nullptr, nullptr};
  static constexpr std::string_view kNames[3] = {"red", "green", "blue"};
  for (int i = colortbl->SelfSubIndex() + 1; i < holder.NodesCount(); ++i) {
    const TGmlRtfControl* control = AsControl(holder.Node(i));
    if (!control) continue;
    for (int k = 0; k < 3; ++k) {
      if (control->HeaderView() != kNames[k]) continue;
      if (slots[k]) throw ReportError("Invalid RTF color table");
      slots[k] = control;
    }
    if (slots[0] && slots[1] && slots[2]) {
      colors_.emplace_back(slots[0], slots[1], slots[2]);
      slots[0] = slots[1] = slots[2] = nullptr;
    }
  }
  // Leftover components mean the last entry lacks one, e.g. a trailing \red255\green0;.
  if (slots[0] || slots[1] || slots[2]) throw ReportError("Invalid RTF color table");
}

int TGmlRtf::FontsCount() const {
  ReadTables();
  return static_cast<int>(fonts_.size());
}

const TGmlRtfFont* TGmlRtf::Font(int index) const {
  ReadTables();
  return index >= 0 && index < static_cast<int>(fonts_.size()) ? &fonts_[static_cast<size_t>(index)] : nullptr;
}

int TGmlRtf::ColorsCount() const {
  ReadTables();
  return static_cast<int>(colors_.size());
}

const TGmlRtfColor* TGmlRtf::Color(int index) const {
  ReadTables();
  return index >= 0 && index < static_cast<int>(colors_.size()) ? &colors_[static_cast<size_t>(index)] : nullptr;
}

std::uint8_t TGmlRtf::Char(size_t pos) const {
  // Unlike Copy, reading past the end raises; for an empty text the upper bound shown is 0.
  if (pos >= text_.size()) {
    char message[96];
    std::snprintf(message, sizeof message, "The specified index %zu is out of bounds [0, %zu]", pos,
                  text_.empty() ? size_t{0} : text_.size() - 1);
    throw ReportError(message);
  }
  return static_cast<std::uint8_t>(text_[pos]);
}

std::string_view TGmlRtf::Copy(size_t pos, size_t len) const {
  // A start at or past the end gives an empty view; otherwise substr caps len at the remaining
  // bytes, so len may be any size.
  if (pos >= text_.size()) return {};
  return std::string_view(text_).substr(pos, len);
}

// SerializeSubNodes puts a newline before every group but the first and a blank between a control
// word and following text or data.
void TGmlRtf::Serialize(std::string& out) const { root_->SerializeSubNodes(out); }

}  // namespace rs::engine
