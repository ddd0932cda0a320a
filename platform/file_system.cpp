/*
 * Wraps POSIX calls for locating folders, reading and writing whole files, splitting lines,
 * listing folders, matching masks and making unlinked temporary files. Failures come back as
 * return values. The read and write loops retry calls interrupted by signals. MatchesMask hands
 * its work to a recursive matcher that ignores letter case.
 */
#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <filesystem>

#include "platform/file_names.h"
#include "platform/text/ascii_case.h"

namespace rs {

std::string ProgramFolder() {
  char buf[PATH_MAX];
  // readlink writes no terminating zero, so the text is taken by its returned length n.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "./";
  const std::string folder = LocalFolderPart(std::string_view(buf, static_cast<size_t>(n)));
  return folder.empty() ? std::string("./") : folder;
}

std::string AbsoluteFolder(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  if (!folder.empty() && folder[0] != '/') {
    char cwd[PATH_MAX];
    // When getcwd fails, the relative folder comes back unchanged, still ending in "/".
    if (getcwd(cwd, sizeof cwd)) folder = std::string(cwd) + "/" + folder;
  }
  return folder;
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ForceDirectories(const std::string& path) {
  if (path.empty()) return false;
  if (DirectoryExists(path)) return true;  // the usual case: one look-up instead of one per level
  std::string partial;
  partial.reserve(path.size());
  // The loop runs one step past the end so the last component is created even without a trailing
  // slash: "a/b" tries "a" at i=1 and "a/b" at i=3.
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      if (!partial.empty() && partial != "/" && !DirectoryExists(partial)) {
        // EEXIST counts as success, since the level may appear between the DirectoryExists check
        // and mkdir.
        if (mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) return false;
      }
    }
    if (i < path.size()) partial.push_back(path[i]);
  }
  return DirectoryExists(path);
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string data;
  struct stat st {};
  // The size only reserves capacity. The loop reads until end of file, so a file that reports size
  // 0 is still read in full.
  if (fstat(fd, &st) == 0 && st.st_size > 0) data.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    data.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return data;
}

bool WriteWholeFile(const std::string& path, std::string_view bytes) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      close(fd);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return close(fd) == 0;
}

std::vector<std::string> SplitLines(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      lines.emplace_back(text.substr(start, i - start));
      // A CR directly followed by LF is one line end, so "a\r\n\r\nb" gives "a", "", "b".
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  // A last line without a line end is kept, and text ending in a line end adds no empty last line.
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

std::vector<FolderEntry> ListFolder(const std::string& path) {
  std::vector<FolderEntry> entries;
  DIR* dir = opendir(path.c_str());
  if (!dir) return entries;
  while (dirent* e = readdir(dir)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    FolderEntry entry;
    entry.name = name;
    entry.is_hidden = name[0] == '.';
    std::string full = path;
    if (!full.empty() && full.back() != '/') full += '/';
    full += name;
    struct stat st {};
    // When stat fails, as with a dangling link, the entry is still listed with both type flags
    // false.
    if (stat(full.c_str(), &st) == 0) {
      entry.is_directory = S_ISDIR(st.st_mode);
      entry.is_regular = S_ISREG(st.st_mode);
    }
    entries.push_back(std::move(entry));
  }
  closedir(dir);
  return entries;
}

namespace {
bool MatchFrom(std::string_view name, size_t n, std::string_view mask, size_t m) {
  while (m < mask.size()) {
    char c = mask[m];
    if (c == '*') {
      // A star tries every split, from matching nothing to matching the rest of the name: "*.fr3"
      // against "a.fr3" fails at k=0 and succeeds at k=1.
      for (size_t k = n; k <= name.size(); ++k)
        if (MatchFrom(name, k, mask, m + 1)) return true;
      return false;
    }
    if (n >= name.size()) return false;
    if (c != '?' && LowerAsciiChar(c) != LowerAsciiChar(name[n]))
      return false;
    ++n;
    ++m;
  }
  return n == name.size();
}
}  // namespace

bool MatchesMask(std::string_view name, std::string_view mask) {
  // "*" would match anyway, but "*.*" alone would otherwise demand a dot in the name.
  if (mask == "*.*" || mask == "*") return true;
  return MatchFrom(name, 0, mask, 0);
}

int CreateNamelessFile(const std::string& folder, std::string_view prefix, std::string& used_folder) {
  used_folder = folder;
  if (used_folder.empty()) {
    std::error_code error;
    used_folder = std::filesystem::temp_directory_path(error).string();
    if (error) {
      errno = error.value();
      return -1;
    }
  }
  if (used_folder.empty() || used_folder.back() != '/') used_folder += '/';
  std::string path = used_folder;
  path.append(prefix).append("-XXXXXX");
  const int fd = mkstemp(path.data());
  // mkstemp replaces the X's inside path. On failure, its -1 and errno go straight to the caller.
  if (fd >= 0) unlink(path.c_str());
  return fd;
}

}  // namespace rs
