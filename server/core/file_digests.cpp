#include "server/core/file_digests.h"

#include <algorithm>
#include <mutex>

#include "platform/bytes/md5.h"

namespace rs {
namespace {

constexpr int64_t kSettledNs = 1'000'000'000;

int64_t Nanoseconds(std::chrono::system_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

}  // namespace

std::string TfrxFileDigests::DigestOf(const std::string& path, const FileStamp& stamp, std::string_view bytes,
                                      std::chrono::system_clock::time_point now) {
  {
    std::shared_lock guard(lock_);
    auto it = entries_.find(path);
    if (it != entries_.end() && it->second.stamp == stamp) return it->second.digest;
  }
  std::string digest = Md5Hex(bytes);
  // The bytes must be the whole file as stamped: a file that shrank or grew while it was read
  // is not kept.
  const bool whole = static_cast<int64_t>(bytes.size()) == stamp.size;
  const bool settled = Nanoseconds(now) - std::max(stamp.modified_ns, stamp.changed_ns) >= kSettledNs;
  if (whole && settled) {
    std::unique_lock guard(lock_);
    // Bounded: a root of more files than the capacity starts afresh rather than growing.
    if (entries_.size() >= capacity_ && !entries_.contains(path)) entries_.clear();
    entries_[path] = Entry{stamp, digest};
  }
  return digest;
}

}  // namespace rs
