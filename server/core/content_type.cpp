/*
 * Maps file extensions to MIME types. A configured server.exports.<ext>.mimetype setting wins,
 * then a table parsed once from /etc/mime.types into a lower-case extension → type map.
 * LookupMimeTypes reuses the same parser on a given text, parsing it anew on every call.
 */
#include "server/core/content_type.h"

#include <sstream>
#include <unordered_map>

#include "platform/file_system.h"
#include "platform/text/ascii_case.h"
#include "server/core/config.h"

namespace rs {
namespace {

// Extension (lower case, no dot) → type, from a mime.types text: "type ext1 ext2 ...", "#" comments.
std::unordered_map<std::string, std::string> ParseMimeTypes(std::string_view text) {
  std::unordered_map<std::string, std::string> map;
  for (const std::string& line : SplitLines(text)) {
    std::string_view l = line;
    // Text after '#' is dropped, and a line left blank fails the first read and is skipped.
    if (auto hash = l.find('#'); hash != std::string_view::npos) l = l.substr(0, hash);
    std::istringstream words{std::string(l)};
    std::string type, ext;
    if (!(words >> type)) continue;
    while (words >> ext) map.emplace(LowerAscii(ext), type);  // the first mention wins
  }
  return map;
}

const std::unordered_map<std::string, std::string>& SystemTypes() {
  // Parsed once on first use; C++ makes this initialisation thread-safe, and a missing or
  // unreadable file leaves the map empty for the life of the process.
  static const auto map = [] {
    auto text = ReadWholeFile("/etc/mime.types");
    return ParseMimeTypes(text ? *text : std::string());
  }();
  return map;
}

// ".PDF" and "pdf" both give "pdf".
std::string WithoutDot(std::string_view extension) {
  if (!extension.empty() && extension.front() == '.') extension.remove_prefix(1);
  return LowerAscii(extension);
}

}  // namespace

std::string LookupMimeTypes(std::string_view mime_types_text, std::string_view extension) {
  auto map = ParseMimeTypes(mime_types_text);
  auto it = map.find(WithoutDot(extension));
  return it == map.end() ? std::string() : it->second;
}

std::string MimeTypeOf(std::string_view extension) {
  std::string ext = WithoutDot(extension);
  // An empty extension or a lone "." gives empty without consulting the configuration.
  if (ext.empty()) return {};
  std::string configured = GlobalConfig().GetValue("server.exports." + ext + ".mimetype");
  if (!configured.empty()) return configured;
  const auto& types = SystemTypes();
  auto it = types.find(ext);
  return it == types.end() ? std::string() : it->second;
}

}  // namespace rs
