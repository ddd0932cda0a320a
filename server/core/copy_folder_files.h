// Copies the files of one folder that match blank-separated masks into another.
#pragma once

#include <string>

namespace rs {

// Hidden files are skipped, names matching an Exclude mask are not copied, copies replace
// existing files and copy errors are ignored. With recursive, subfolders are created in the
// target as needed and copied the same way.
void CopyFolderFiles(const std::string& source, const std::string& target, const std::string& masks,
                     bool recursive, const std::string& exclude = "");

}  // namespace rs
