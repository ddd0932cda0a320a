// TfrxCSS: the style sheet of one export. Styles with the same text share one class ("s" + n),
// so a thousand cells of the same look cost one rule.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

#include "exports/html5/css_style.h"

namespace rs::engine {

class TfrxCSS {
 public:
  TfrxCSS();
  ~TfrxCSS();

  // Registers a class style and returns its class name: the name of a listed style of the same
  // text, or a new "s" + index.
  std::string Add(std::unique_ptr<TfrxCSSStyle> style);
  // Appends a rule for a selector ("div, img, table"); the caller fills the returned style.
  TfrxCSSStyle& Add(const std::string& style_name);
  // Rules written as they are (a fixed style sheet of a feature).
  void AddText(std::string rules);
  // The class name of the style at `index`; raises for a selector rule, which has none.
  std::string ClassName(size_t index) const;
  size_t Count() const { return styles_.size(); }

  // Each rule as name, "{", its text, "}" (with line breaks when Formatted).
  void Save(std::ostream& out, bool formatted) const;
  std::string Text(bool formatted) const;

 private:
  struct Entry {
    std::unique_ptr<TfrxCSSStyle> style;
    uint32_t hash = 0;
    bool hashed = false;  // a class style; selector rules have no hash and no class name
    std::string text;     // a class style's text (compared on each Add), or rules written verbatim
  };
  std::vector<Entry> styles_;
  std::unordered_multimap<uint32_t, size_t> by_hash_;  // class styles by the hash of their text
};

}  // namespace rs::engine
