// Small file-system helpers over POSIX and <filesystem>. Paths are UTF-8 with "/" separators.
// None of these throw: failures come back as false or an empty optional.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rs {

// Folder of the running program file, ending in "/".
std::string ProgramFolder();
// A folder named on the command line: relative to the working folder when not absolute, and
// ending in "/" (empty stays empty).
std::string AbsoluteFolder(std::string folder);

bool FileExists(const std::string& path);       // a regular file (after following links)
bool DirectoryExists(const std::string& path);  // a folder (after following links)

// Creates the folder and its missing parents; true when it exists afterwards.
bool ForceDirectories(const std::string& path);

// Whole file as bytes; nullopt when it cannot be opened or read.
std::optional<std::string> ReadWholeFile(const std::string& path);

// Creates or truncates the file and writes the bytes; false on any failure.
bool WriteWholeFile(const std::string& path, std::string_view bytes);

// Creates a file in `folder` (the system's temporary folder when empty) that has no name: it is
// unlinked at once, so it goes with its descriptor, even after a crash. Spill files of the
// stores that outgrow their memory budget use it. Returns the descriptor, or -1 with errno set;
// `used_folder` receives the folder tried, ending in "/", for the caller's message.
int CreateNamelessFile(const std::string& folder, std::string_view prefix, std::string& used_folder);

// Text of a file as lines: a leading UTF-8 byte-order mark is skipped, lines end at LF, CR LF or CR.
std::vector<std::string> SplitLines(std::string_view text);

// Names (not paths) of the entries of a folder, without "." and "..".
struct FolderEntry {
  std::string name;
  bool is_directory = false;
  bool is_regular = false;
  bool is_hidden = false;  // name starts with "."
};
std::vector<FolderEntry> ListFolder(const std::string& path);

// "*" and "?" file-mask match, letter case ignored ("*.*" matches every name, as users expect).
bool MatchesMask(std::string_view name, std::string_view mask);

}  // namespace rs
