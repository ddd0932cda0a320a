// Parts of file paths as text, for names that may come with Windows separators (report names,
// configured paths): "\" and "/" both separate folders, but for the two functions marked as
// taking paths of this system's file system. Nothing here touches the file system.
#pragma once

#include <string>
#include <string_view>

namespace rs {

// The name after the last separator: "a/b\\c.fr3" gives "c.fr3"; the whole path without one.
std::string FileNamePart(std::string_view path);

// The folder up to and including the last separator: "a/b\\c.fr3" gives "a/b\\"; "" without one.
std::string FolderPart(std::string_view path);

// The name without folder and without its extension (from its last "."; a leading "." is kept):
// "reports/Sales.2021.fr3" gives "Sales.2021", ".hidden" stays ".hidden".
std::string FileStem(std::string_view path);

// The folder of a path of this system's file system, up to and including its last "/"; "" without
// one. Only "/" separates here: "\" is a character of a file name ("a\\b.fr3" has no folder).
std::string LocalFolderPart(std::string_view path);

// `path` with the extension of its file name (from the last "." after the last "/") replaced by
// `extension`, or with `extension` appended when it has none: ChangeFileExt("out/report.jpg",
// ".1.jpg") is "out/report.1.jpg". File-system paths only: "\" is no separator here.
std::string ChangeFileExt(std::string_view path, std::string_view extension);

// Every "\" turned into "/".
std::string Slashes(std::string path);

}  // namespace rs
