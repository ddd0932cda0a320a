/*
 * Keeps the export's style sheet as an ordered list of class styles, selector rules and verbatim
 * text. Class styles are shared by the hash of their text, with a full-text compare on equal
 * hashes, and a class name is its entry's position in the list; Save writes every entry in the
 * order it was added.
 */
#include "exports/html5/css.h"

#include <sstream>

#include "engine/report_error.h"
#include "exports/html5/jenkins_hash.h"

namespace rs::engine {

TfrxCSS::TfrxCSS() = default;
TfrxCSS::~TfrxCSS() = default;

std::string TfrxCSS::Add(std::unique_ptr<TfrxCSSStyle> style) {
  const std::string text = style->Text(false);
  const uint32_t hash = JenkinsOneAtATimeUtf16(text);
  const auto [first, last] = by_hash_.equal_range(hash);
  // Equal hashes are only a hint; the texts must match too, so a hash collision still gets a class
  // of its own.
  for (auto it = first; it != last; ++it)
    if (styles_[it->second].text == text) return ClassName(it->second);
  // The number is the list position, which counts selector and text entries too: a class style
  // added after two selector rules becomes "s2".
  const std::string name = "s" + std::to_string(styles_.size());
  style->Name = "." + name;
  by_hash_.emplace(hash, styles_.size());
  styles_.push_back({std::move(style), hash, true, text});
  return name;
}

TfrxCSSStyle& TfrxCSS::Add(const std::string& style_name) {
  auto style = std::make_unique<TfrxCSSStyle>();
  style->Name = style_name;
  styles_.push_back({std::move(style), 0, false});
  return *styles_.back().style;
}

void TfrxCSS::AddText(std::string rules) {
  Entry e;
  e.text = std::move(rules);
  styles_.push_back(std::move(e));
}

std::string TfrxCSS::ClassName(size_t index) const {
  if (index >= styles_.size() || !styles_[index].hashed)
    throw ReportError("Cannot generate style name for style #" + std::to_string(index));
  return "s" + std::to_string(index);
}

void TfrxCSS::Save(std::ostream& out, bool formatted) const {
  const char* br = formatted ? "\r\n" : "";
  for (const Entry& e : styles_) {
    if (!e.style) {
      out << e.text << br;
      continue;
    }
    out << e.style->Name << br << '{' << e.style->Text(formatted) << br << '}' << br;
  }
}

std::string TfrxCSS::Text(bool formatted) const {
  std::ostringstream out;
  Save(out, formatted);
  return out.str();
}

}  // namespace rs::engine
