// Named page templates: a file <templates folder>/<name>.html overrides the built-in text.
// One object per page, used by one thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "server/web/server_variables.h"

namespace rs {

class TfrxServerTemplate {
 public:
  // Loads the template text; throws std::runtime_error when the file exists but cannot be read.
  void SetTemplate(const std::string& name);
  TfrxServerVariables& Variables() { return variables_; }
  // Expands the directives with Variables(); run once per filled template.
  void Prepare();
  const std::vector<std::string>& TemplateStrings() const { return lines_; }
  // The lines joined, each followed by CR LF.
  std::string Text() const;
  void Clear();

 private:
  TfrxServerVariables variables_;
  std::vector<std::string> lines_;
};

// The built-in text of a template name, or nullptr.
const char* BuiltInTemplate(std::string_view name);

}  // namespace rs
