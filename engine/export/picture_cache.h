// Pictures that repeat across a report (a logo in every page header, a product photo on each
// invoice) are written once by the filters that can refer to a picture again (PDF objects, HTML
// image files, workbook media): the cache numbers each distinct picture in order of first
// appearance. Pictures are compared by their bytes. One cache per export, on one thread.
//
// With a file (SetFileCache) the bytes of each picture go to a nameless temporary file and only
// their place and hash stay in memory, so a report of many large pictures costs little memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace rs::engine {

class PictureCache {
 public:
  struct Entry {
    size_t id = 0;       // 0, 1, 2, ... in order of first appearance
    bool added = false;  // true the first time these bytes were seen: the filter writes them now
  };
  PictureCache() = default;
  ~PictureCache();
  PictureCache(const PictureCache&) = delete;
  PictureCache& operator=(const PictureCache&) = delete;

  // Later pictures go to a temporary file in `folder` (the system's temporary folder when
  // empty) instead of memory. Takes effect for pictures added afterwards.
  void SetFileCache(bool use_file, const std::string& folder = "");
  bool UsesFile() const { return use_file_; }

  // Raises ReportError when the temporary file cannot be made or written.
  Entry Add(std::string_view bytes);
  size_t Count() const { return slots_.size(); }
  // The bytes stored under `id`; raises std::out_of_range for an unknown id and ReportError
  // when the file cannot be read back.
  std::string Bytes(size_t id) const;
  void Clear();

 private:
  struct Slot {
    std::string bytes;      // in memory, or empty when in the file
    int64_t offset = -1;    // place in the file; -1 when in memory
    size_t length = 0;
  };
  void OpenFile();

  std::vector<Slot> slots_;
  std::unordered_multimap<size_t, size_t> by_hash_;  // hash of the bytes -> id
  bool use_file_ = false;
  std::string folder_;
  int fd_ = -1;
  int64_t file_end_ = 0;
};

}  // namespace rs::engine
