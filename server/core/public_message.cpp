#include "server/core/public_message.h"

#include "platform/database_connection.h"
#include "server/core/config.h"

namespace rs {
namespace {

bool StartsToken(std::string_view text, size_t at) {
  if (at == 0) return true;
  const char before = text[at - 1];
  return before == ' ' || before == '\t' || before == '"' || before == '\'' || before == '(' || before == '=';
}

bool EndsToken(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '"' || c == '\'' || c == ')'; }

// Absolute paths become relative to the site folder when they lie in it, else their last component.
std::string RelativePaths(std::string_view line, const std::string& site) {
  std::string out;
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] != '/' || !StartsToken(line, i) || i + 1 >= line.size() || EndsToken(line[i + 1])) {
      out += line[i++];
      continue;
    }
    size_t end = i;
    while (end < line.size() && !EndsToken(line[end])) ++end;
    std::string_view path = line.substr(i, end - i);
    // A trailing colon or full stop belongs to the sentence, not to the path.
    size_t keep = path.size();
    while (keep > 1 && (path[keep - 1] == ':' || path[keep - 1] == '.' || path[keep - 1] == ',')) --keep;
    std::string_view tail = path.substr(keep);
    path = path.substr(0, keep);
    if (!site.empty() && path.starts_with(site)) {
      out += path.substr(site.size());
    } else {
      std::string_view name = path;
      while (name.size() > 1 && name.back() == '/') name.remove_suffix(1);
      const size_t slash = name.rfind('/');
      out += name.substr(slash == std::string_view::npos ? 0 : slash + 1);
    }
    out += tail;
    i = end;
  }
  return out;
}

}  // namespace

std::string PublicErrorText(std::string_view text, const std::string& site_folder) {
  std::string out;
  bool in_failure = false;  // the lines that follow a connection failure continue its details
  size_t start = 0;
  for (;;) {
    size_t end = text.find('\n', start);
    const bool last = end == std::string_view::npos;
    if (last) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    const size_t failure = db::FindConnectionFailure(line);
    const bool continues = in_failure && (failure == 0 || line.empty() || line[0] == ' ' || line[0] == '\t');
    if (!continues) {
      in_failure = failure != std::string_view::npos;
      if (!out.empty() || start > 0) out += '\n';
      out += in_failure ? RelativePaths(line.substr(0, failure), site_folder) + kDatabaseConnectionError
                        : RelativePaths(line, site_folder);
    }
    if (last) break;
    start = end + 1;
  }
  return out;
}

std::string SiteFolder() {
  std::string folder = GlobalConfig().ConfigFolder();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  const size_t slash = folder.rfind('/');
  if (slash == std::string::npos || slash == 0) return {};  // a folder at the top keeps its paths short anyway
  return folder.substr(0, slash + 1);
}

}  // namespace rs
