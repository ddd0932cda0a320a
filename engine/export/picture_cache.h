// Pictures that repeat across a report (a logo in every page header, a product photo on each
// invoice) are written once by the filters that can refer to a picture again (PDF objects, HTML
// image files, workbook media): the cache numbers each distinct picture in order of first
// appearance. Pictures are compared by their bytes. One cache per export, on one thread.
#pragma once

#include <cstddef>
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
  Entry Add(std::string_view bytes);
  size_t Count() const { return pictures_.size(); }
  const std::string& Bytes(size_t id) const { return pictures_.at(id); }
  void Clear();

 private:
  std::vector<std::string> pictures_;
  std::unordered_multimap<size_t, size_t> by_hash_;  // hash of the bytes -> id
};

}  // namespace rs::engine
