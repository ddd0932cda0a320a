// Fuzzes server-side-include expansion of a page: directives, quotes, unterminated comments.
// Includes are looked up in a folder that does not exist, so only the parsing is exercised.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "server/web/server_variables.h"
#include "server/web/ssi_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  static rs::TfrxServerVariables* variables = [] {
    auto* v = new rs::TfrxServerVariables;
    v->AddVariable("A", "<!--#echo var=\"A\"-->");
    v->AddVariable("NAME", "value");
    return v;
  }();
  const std::string out = rs::ExpandSSI(text, variables, nullptr, "/nonexistent-fuzz-folder/");
  // Expansion only removes directives or inserts short values: it cannot grow without bound.
  if (out.size() > text.size() * 4 + 64) std::abort();
  if (text.find("<!--#") == std::string_view::npos && out != text) std::abort();
  return 0;
}
