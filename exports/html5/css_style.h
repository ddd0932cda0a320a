// TfrxCSSStyle: one CSS rule body, an ordered list of property/value pairs, and its name.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rs::engine {

class TfrxCSSStyle {
 public:
  std::string Name;

  // Appends a pair; an empty key or value adds nothing.
  void Add(std::string_view key, std::string_view value);
  // The pair under its plain name and then under the -webkit-, -moz-, -ms- and -o- names, for
  // browsers that know the property only by its vendor name.
  void AddPrefixed(std::string_view key, std::string_view value);
  void AssignTo(TfrxCSSStyle& dest) const;
  bool Empty() const { return pairs_.empty(); }
  const std::vector<std::pair<std::string, std::string>>& Pairs() const { return pairs_; }

  // "key:value;" for each pair (Formatted: each on its own line after a tab, "key: value;").
  // A small font gets a fixed line height first, so that browsers do not add leading of their own.
  std::string Text(bool formatted) const;

 private:
  std::vector<std::pair<std::string, std::string>> pairs_;
};

}  // namespace rs::engine
