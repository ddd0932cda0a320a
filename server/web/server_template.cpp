/*
 * Loads a named template into lines, either from a file in the configured templates folder or from
 * the built-in table. It expands the template's directives through an SSI stream and joins the
 * lines back with CR LF. Clear empties both the lines and the variables, so the object can load
 * another template.
 */
#include "server/web/server_template.h"

#include <optional>
#include <stdexcept>

#include "platform/file_system.h"
#include "server/core/config.h"
#include "server/web/ssi_stream.h"

namespace rs {

void TfrxServerTemplate::SetTemplate(const std::string& name) {
  const TfrxConfig& config = GlobalConfig();
  const std::string file =
      ResolvePath(config.GetValue("server.http.templatespath"), config.ConfigFolder()) + name + ".html";
  if (FileExists(file)) {
    const std::optional<std::string> text = ReadWholeFile(file);
    if (!text) throw std::runtime_error("Cannot read the template file " + file);
    lines_ = SplitLines(*text);
  } else if (const char* built_in = BuiltInTemplate(name)) {
    // A built-in text is a single line, so it is stored whole.
    lines_.assign(1, built_in);
  }
}

void TfrxServerTemplate::Prepare() {
  TfrxSSIStream stream;
  stream.Variables = &variables_;
  stream.Content() = Text();
  stream.Prepare();
  // Expansion works on the joined text, so the result is split again; an echoed value that holds
  // line breaks becomes several lines.
  lines_ = SplitLines(stream.Content());
}

std::string TfrxServerTemplate::Text() const {
  std::string text;
  for (const std::string& line : lines_) {
    text += line;
    text += "\r\n";
  }
  return text;
}

void TfrxServerTemplate::Clear() {
  variables_.Clear();
  lines_.clear();
}

}  // namespace rs
