// TfrxVariables: the report's variables in order. A variable's value is an expression text
// ("'Smith'", "2020", "Date - 30"); names are matched ignoring ASCII case.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rs::engine {

struct TfrxVariable {
  std::string Name;
  std::string Value;  // expression
  friend bool operator==(const TfrxVariable&, const TfrxVariable&) = default;
};

class TfrxVariables {
 public:
  int IndexOf(std::string_view name) const;  // -1 when absent
  const TfrxVariable* Find(std::string_view name) const;
  // Replaces the value of an existing variable or appends a new one.
  void SetVariable(std::string_view name, std::string_view value);
  bool Remove(std::string_view name);
  void Clear() { items_.clear(); }
  size_t Count() const { return items_.size(); }
  const TfrxVariable& operator[](size_t i) const { return items_[i]; }
  const std::vector<TfrxVariable>& Items() const { return items_; }
  friend bool operator==(const TfrxVariables&, const TfrxVariables&) = default;

 private:
  std::vector<TfrxVariable> items_;
};

}  // namespace rs::engine
