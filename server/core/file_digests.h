// The Content-MD5 digests of the web root's plain files, kept per file so that a file answered
// again and again is digested once. An entry holds only while the file's identity, size and
// times (FileStamp) stay the same; a file changed within the last second is not kept at all,
// because a second change within the file system's time granularity could leave its stamp as it
// was.
//
// Threads: every member may be called from any thread.
#pragma once

#include <chrono>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "server/core/static_file.h"

namespace rs {

class TfrxFileDigests {
 public:
  explicit TfrxFileDigests(size_t capacity = 4096) : capacity_(capacity) {}

  // The digest (32 lower-case hexadecimal digits) of bytes, which were read from the file path
  // whose stamp is stamp.
  std::string DigestOf(const std::string& path, const FileStamp& stamp, std::string_view bytes,
                       std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

 private:
  struct Entry {
    FileStamp stamp;
    std::string digest;
  };
  std::shared_mutex lock_;  // answers of a known file only read
  std::unordered_map<std::string, Entry> entries_;
  size_t capacity_;
};

}  // namespace rs
