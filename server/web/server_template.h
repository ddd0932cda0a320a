// Named page templates: a file <templates folder>/<name>.html overrides the built-in text.
//
// Use: SetTemplate(name), fill Variables(), Prepare() once, then read TemplateStrings() or Text().
// One object per page, used by one thread; Clear() makes it ready for another template.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "server/web/server_variables.h"

namespace rs {

class TfrxServerTemplate {
 public:
  // Loads the template text from the file <server.http.templatespath><name>.html (UTF-8, a
  // byte-order mark skipped), else from the built-in text of that exact name, else leaves the
  // lines as they are. Throws std::runtime_error when the file exists but cannot be read.
  void SetTemplate(const std::string& name);
  TfrxServerVariables& Variables() { return variables_; }
  // Expands the directives with Variables() (includes relative to the current folder); run once
  // per filled template, as a second run would expand the inserted values too.
  void Prepare();
  const std::vector<std::string>& TemplateStrings() const { return lines_; }
  // The lines joined, each followed by CR LF.
  std::string Text() const;
  void Clear();

 private:
  TfrxServerVariables variables_;
  std::vector<std::string> lines_;
};

// The built-in text of a template name (exact, case-sensitive), or nullptr.
const char* BuiltInTemplate(std::string_view name);

}  // namespace rs
