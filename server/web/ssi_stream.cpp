/*
 * Expands server-side-include directives in a single pass. ExpandSSI copies the text up to each
 * "<!--#", hands the body up to the next "-->" to AppendDirective, and resumes after the close. An
 * echo looks its name up in the shared variables, then the local ones. An include checks its path,
 * reads the file under the base path and expands it recursively with the depth raised by one. The
 * Expansion record carries these settings through the helpers for one call only; it holds
 * base_path by reference, so it must not outlive that call.
 */
#include "server/web/ssi_stream.h"

#include <optional>

#include "platform/file_system.h"
#include "server/web/server_variables.h"

namespace rs {
namespace {

constexpr std::string_view kOpen = "<!--#";
constexpr std::string_view kClose = "-->";
constexpr std::string_view kEcho = "echo var";
constexpr std::string_view kInclude = "include virtual";

struct Expansion {
  const TfrxServerVariables* variables;
  const TfrxServerVariables* local;
  const std::string& base_path;
  int depth;
};

// The text between the first two double quotes after the keyword; nullopt without two quotes.
std::optional<std::string_view> QuotedArgument(std::string_view directive, size_t keyword_end) {
  const size_t first = directive.find('"', keyword_end);
  if (first == std::string_view::npos) return std::nullopt;
  const size_t second = directive.find('"', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  // For the body echo var="NAME", the search starts after "echo var", finds quotes at 9 and 14 and
  // yields the 4 bytes NAME.
  return directive.substr(first + 1, second - first - 1);
}

std::string LookUp(std::string_view name, const Expansion& x) {
  std::string value = x.variables ? x.variables->GetValue(name) : std::string();
  // A name set to an empty string in the shared collection therefore cannot hide a local value of
  // the same name.
  if (value.empty() && x.local) value = x.local->GetValue(name);
  return value;
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Include paths stay below the base folder: no absolute paths, drive letters or ".." steps.
bool IsConfinedPath(std::string_view path) {
  if (!path.empty() && IsSeparator(path[0])) return false;
  if (path.size() >= 2 && path[1] == ':') return false;
  size_t start = 0;
  // The <= also checks the component after the last separator: "a/.." splits into "a" and ".." and
  // is refused, while "a/b/" ends with an empty component and passes.
  while (start <= path.size()) {
    size_t end = start;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    if (path.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

std::string IncludedText(std::string_view path, const Expansion& x) {
  if (x.depth >= kMaxIncludeDepth || !IsConfinedPath(path)) return {};
  std::string file = x.base_path;
  // Backslashes become forward slashes, so "sub\\x.html" under "./" is read as "./sub/x.html".
  for (const char c : path) file += c == '\\' ? '/' : c;
  if (!FileExists(file)) return {};
  const std::optional<std::string> bytes = ReadWholeFile(file);
  if (!bytes) return {};
  try {
    // The included text is expanded with the same collections and base path, so nested includes
    // stay relative to the top base folder, not to the including file.
    return ExpandSSI(*bytes, x.variables, x.local, x.base_path, x.depth + 1);
  } catch (const std::exception&) {
    return {};  // a failing include only loses its own text
  }
}

void AppendDirective(std::string_view directive, const Expansion& x, std::string& out) {
  // "echo var" wins over "include virtual" when a directive holds both.
  if (const size_t at = directive.find(kEcho); at != std::string_view::npos) {
    if (const auto name = QuotedArgument(directive, at + kEcho.size())) out += LookUp(*name, x);
  } else if (const size_t at = directive.find(kInclude); at != std::string_view::npos) {
    if (const auto path = QuotedArgument(directive, at + kInclude.size())) out += IncludedText(*path, x);
  }
}

}  // namespace

std::string ExpandSSI(std::string_view text, const TfrxServerVariables* variables,
                      const TfrxServerVariables* local, const std::string& base_path, int depth) {
  const Expansion x{variables, local, base_path, depth};
  std::string out;
  out.reserve(text.size());
  size_t p = 0;
  for (;;) {
    // For x<!--#echo var="A"--> y with A set to 1, the "x" is copied, the body goes to
    // AppendDirective and scanning resumes after "-->", giving "x1 y". The inserted value lands
    // only in out, so it is never scanned.
    const size_t s = text.find(kOpen, p);
    if (s == std::string_view::npos) break;
    out.append(text, p, s - p);
    const size_t e = text.find(kClose, s + kOpen.size());
    if (e == std::string_view::npos) {
      p = s;  // unterminated: the rest passes through
      break;
    }
    AppendDirective(text.substr(s + kOpen.size(), e - s - kOpen.size()), x, out);
    p = e + kClose.size();
  }
  out.append(text, p);
  return out;
}

void TfrxSSIStream::Prepare() {
  // Depth starts at 0 here, so at most kMaxIncludeDepth levels of includes are expanded below the
  // content.
  content_ = ExpandSSI(content_, Variables, LocalVariables, BasePath);
}

}  // namespace rs
