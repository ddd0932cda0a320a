// Named server variables with UTF-8 values, expanded into pages by <!--#echo var="NAME"-->.
// Names compare exactly (case-sensitive); setting a present name replaces its value.
//
// Thread safety: the collection carries its own lock, so the global collection can be updated
// by the listener while connection threads read it; a reader sees the old or the new value.
#pragma once

#include <shared_mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rs {

class TfrxServerVariables {
 public:
  void AddVariable(std::string_view name, std::string_view value);
  // Stores UrlEncode(value): for values that go into URLs.
  void AddLinkVariable(std::string_view name, std::string_view value);
  // The value, or empty when the name is absent.
  std::string GetValue(std::string_view name) const;
  void Clear();
  size_t Count() const;

 private:
  mutable std::shared_mutex lock_;
  std::vector<std::pair<std::string, std::string>> items_;
};

// Keeps ASCII letters, digits, "-" and "."; every other byte becomes %XX (upper-case hex).
std::string UrlEncode(std::string_view bytes);

}  // namespace rs
