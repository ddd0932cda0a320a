// Server-side-include expansion: <!--#echo var="NAME"--> and <!--#include virtual="path"-->.
#pragma once

#include <string>
#include <string_view>

namespace rs {

class TfrxServerVariables;

// Includes nest at most this deep; deeper ones are treated as missing files.
constexpr int kMaxIncludeDepth = 16;

class TfrxSSIStream {
 public:
  std::string& Content() { return content_; }
  const std::string& Content() const { return content_; }

  std::string BasePath = "./";  // prefix for include paths
  const TfrxServerVariables* Variables = nullptr;
  const TfrxServerVariables* LocalVariables = nullptr;  // consulted when Variables yields empty

  // Expands the content in place.
  void Prepare();

 private:
  std::string content_;
};

// The expansion itself; depth counts the includes above this text.
std::string ExpandSSI(std::string_view text, const TfrxServerVariables* variables,
                      const TfrxServerVariables* local, const std::string& base_path, int depth = 0);

}  // namespace rs
