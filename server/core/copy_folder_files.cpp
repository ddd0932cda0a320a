/*
 * Copies matching regular files from one folder into another, optionally descending into
 * subfolders. The source folder is listed once, exclude masks first turn that listing into a set
 * of names, and then each include mask is applied over the listing in turn. Subfolders are handled
 * by recursion with the same masks and exclusions.
 */
#include "server/core/copy_folder_files.h"

#include <sys/stat.h>

#include <set>
#include <sstream>
#include <vector>

#include "platform/file_system.h"

namespace rs {

namespace {

// Masks are separated by whitespace; an empty string gives no masks, so nothing is copied or
// excluded.
std::vector<std::string> SplitMasks(const std::string& masks) {
  std::vector<std::string> out;
  std::istringstream in(masks);
  for (std::string mask; in >> mask;) out.push_back(mask);
  return out;
}

std::string WithSlash(const std::string& folder) {
  return folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

}  // namespace

void CopyFolderFiles(const std::string& source, const std::string& target, const std::string& masks,
                     bool recursive, const std::string& exclude) {
  const std::string from = WithSlash(source);
  const std::string to = WithSlash(target);
  const std::vector<FolderEntry> entries = ListFolder(from);
  const std::vector<std::string> exclude_masks = SplitMasks(exclude);
  std::set<std::string> excluded;
  for (const FolderEntry& e : entries)
    for (const std::string& mask : exclude_masks)
      if (e.is_regular && MatchesMask(e.name, mask)) excluded.insert(e.name);

  // Masks are applied one after another, so a file matching two masks is read and written once for
  // each.
  for (const std::string& mask : SplitMasks(masks)) {
    for (const FolderEntry& e : entries) {
      if (!e.is_regular || e.is_hidden || excluded.count(e.name) || !MatchesMask(e.name, mask)) continue;
      // An unreadable file is skipped, and the write's result is not checked.
      if (std::optional<std::string> bytes = ReadWholeFile(from + e.name)) WriteWholeFile(to + e.name, *bytes);
    }
  }
  if (!recursive) return;
  for (const FolderEntry& e : entries) {
    if (!e.is_directory || e.is_hidden) continue;
    // The mkdir result is ignored, so an existing target subfolder is simply reused; hidden
    // subfolders are never entered.
    mkdir((to + e.name).c_str(), 0755);
    CopyFolderFiles(from + e.name, to + e.name, masks, recursive, exclude);
  }
}

}  // namespace rs
