#include "engine/export/picture_cache.h"

#include <functional>

namespace rs::engine {

PictureCache::Entry PictureCache::Add(std::string_view bytes) {
  const size_t hash = std::hash<std::string_view>{}(bytes);
  const auto [first, last] = by_hash_.equal_range(hash);
  for (auto it = first; it != last; ++it)
    if (pictures_[it->second] == bytes) return {it->second, false};
  const size_t id = pictures_.size();
  pictures_.emplace_back(bytes);
  by_hash_.emplace(hash, id);
  return {id, true};
}

void PictureCache::Clear() {
  pictures_.clear();
  by_hash_.clear();
}

}  // namespace rs::engine
