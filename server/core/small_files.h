// The bytes of the web root's small plain files, kept per file so that a file answered again and
// again costs one stat instead of an open, a read and a close. An entry holds only while the
// file's stamp (FileStamp: identity, size and times) stays the same; a file changed within the
// last second is not kept, because a second change within the file system's time granularity
// could leave its stamp as it was. Files above max_file bytes are never kept, and all kept bytes
// stay within budget bytes (beyond it the set starts afresh).
//
// Threads: every member may be called from any thread.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>

#include "server/core/static_file.h"

namespace rs {

class TfrxSmallFiles {
 public:
  explicit TfrxSmallFiles(size_t max_file = 64 * 1024, size_t budget = 8 * 1024 * 1024)
      : max_file_(max_file), budget_(budget) {}

  // The stamp of the regular file path (from one stat), or nullopt when it is anything else.
  static std::optional<FileStamp> StampOf(const std::string& path);

  // The bytes kept for path, when they were read under stamp; null otherwise.
  std::shared_ptr<const std::string> Find(const std::string& path, const FileStamp& stamp) const;
  // Keeps bytes read from path under stamp, when the file is small and settled and bytes are
  // the whole file.
  void Keep(const std::string& path, const FileStamp& stamp, const std::string& bytes,
            std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

 private:
  struct Entry {
    FileStamp stamp;
    std::shared_ptr<const std::string> bytes;
  };
  mutable std::shared_mutex lock_;
  std::unordered_map<std::string, Entry> entries_;
  size_t kept_ = 0;  // bytes
  size_t max_file_, budget_;
};

}  // namespace rs
