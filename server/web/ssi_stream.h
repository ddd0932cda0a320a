// Server-side-include expansion: <!--#echo var="NAME"--> and <!--#include virtual="path"-->.
//
// A directive runs from "<!--#" to the next "-->". "echo var" inserts a variable's value as it is
// (never scanned again); "include virtual" inserts the expanded contents of BasePath + path; any
// other directive is removed. An unterminated directive and the text after it pass through.
// Include paths are relative to BasePath only: a path with a ".." component or an absolute one
// ("/x", "\x", "C:x") yields nothing, and so does an include nested deeper than kMaxIncludeDepth.
//
// Thread safety: a stream belongs to one thread; the variable collections it points to may be
// shared (they carry their own locks).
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

  std::string BasePath = "./";  // prefix for include paths, plain-concatenated
  // Not owned; must outlive Prepare. Names are looked up here first.
  const TfrxServerVariables* Variables = nullptr;
  // Not owned, may be null; consulted when Variables yields an empty value.
  const TfrxServerVariables* LocalVariables = nullptr;

  // Expands the content in place.
  void Prepare();

 private:
  std::string content_;
};

// The expansion itself; depth counts the includes above this text.
std::string ExpandSSI(std::string_view text, const TfrxServerVariables* variables,
                      const TfrxServerVariables* local, const std::string& base_path, int depth = 0);

}  // namespace rs
