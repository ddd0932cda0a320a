/*
 * Checks names taken from requests before they are joined to a folder: a ".." component, a leading
 * separator or drive letter, and the root-relative form with leading separators stripped.
 */
#include "server/core/path_rules.h"

#include "platform/file_names.h"

namespace rs {

bool EscapesRoot(std::string_view name) {
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view part = name.substr(start, end - start);
    while (!part.empty() && (part.back() == ' ' || part.back() == '.') && part != "..") part.remove_suffix(1);
    if (part == "..") return true;
    start = end + 1;
  }
  return false;
}

bool IsAbsolutePath(std::string_view name) {
  if (!name.empty() && (name.front() == '/' || name.front() == '\\')) return true;
  return name.size() >= 2 && name[1] == ':' &&
         ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
}

std::string RootRelative(std::string_view name) {
  const std::string out = Slashes(std::string(name));
  size_t first = out.find_first_not_of('/');
  return first == std::string::npos ? std::string() : out.substr(first);
}

}  // namespace rs
