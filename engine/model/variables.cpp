/*
 * Keeps variables in insertion order in a vector and finds them by a linear scan that ignores
 * ASCII case.
 */
#include "engine/model/variables.h"

#include <algorithm>

#include "platform/text/ascii_case.h"

namespace rs::engine {

int TfrxVariables::IndexOf(std::string_view name) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (EqualsIgnoreCase(items_[i].Name, name)) return static_cast<int>(i);
  return -1;
}

const TfrxVariable* TfrxVariables::Find(std::string_view name) const {
  const int i = IndexOf(name);
  return i < 0 ? nullptr : &items_[i];
}

// Matching ignores case, so setting "total" updates an existing "Total" in place, keeping its
// spelling and position.
void TfrxVariables::SetVariable(std::string_view name, std::string_view value) {
  const int i = IndexOf(name);
  if (i >= 0)
    items_[i].Value = value;
  else
    items_.push_back({std::string(name), std::string(value)});
}

bool TfrxVariables::Remove(std::string_view name) {
  const int i = IndexOf(name);
  if (i < 0) return false;
  items_.erase(items_.begin() + i);
  return true;
}

}  // namespace rs::engine
