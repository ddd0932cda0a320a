/*
 * Splits path text into folder, name, stem and extension using plain string searches. FileStem
 * builds on FileNamePart, and each of the others searches on its own.
 */
#include "platform/file_names.h"

namespace rs {
namespace {

constexpr std::string_view kSeparators = "/\\";

}  // namespace

std::string FileNamePart(std::string_view path) {
  const size_t slash = path.find_last_of(kSeparators);
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string FolderPart(std::string_view path) {
  const size_t slash = path.find_last_of(kSeparators);
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

std::string LocalFolderPart(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

std::string FileStem(std::string_view path) {
  std::string name = FileNamePart(path);
  // The check dot > 0 keeps a leading dot, so ".hidden" (dot 0) stays whole, while "a.b.fr3" is
  // cut at index 3 to "a.b".
  if (const size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

std::string ChangeFileExt(std::string_view path, std::string_view extension) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  std::string out(path);
  // A dot before the last slash belongs to a folder: "out.d/report" has its dot at 3 and its slash
  // at 5, so nothing is cut and the extension is simply appended.
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) out.erase(dot);
  return out.append(extension);
}

std::string Slashes(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

}  // namespace rs
