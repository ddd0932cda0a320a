/*
 * StampOf takes one stat. Find hands out shared bytes under the shared lock, and only when the
 * stored stamp equals the caller's. Keep copies the bytes before locking, then under the exclusive
 * lock replaces any entry for the path and drops every entry when the budget would be passed.
 */
#include "server/core/small_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <mutex>

namespace rs {
namespace {

// One second in nanoseconds: the age a file's last change must reach before its bytes are kept.
constexpr int64_t kSettledNs = 1'000'000'000;

int64_t Nanoseconds(const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

}  // namespace

std::optional<FileStamp> TfrxSmallFiles::StampOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return FileStamp{st.st_dev, st.st_ino, static_cast<int64_t>(st.st_size), Nanoseconds(st.st_mtim),
                   Nanoseconds(st.st_ctim)};
}

std::shared_ptr<const std::string> TfrxSmallFiles::Find(const std::string& path, const FileStamp& stamp) const {
  std::shared_lock guard(lock_);
  auto it = entries_.find(path);
  return it != entries_.end() && it->second.stamp == stamp ? it->second.bytes : nullptr;
}

void TfrxSmallFiles::Keep(const std::string& path, const FileStamp& stamp, const std::string& bytes,
                          std::chrono::system_clock::time_point now) {
  const int64_t now_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
  // The later of modification and status-change time counts: a change at 10.4 s seen at 11.2 s is
  // 0.8 s old, so nothing is kept.
  const bool settled = now_ns - std::max(stamp.modified_ns, stamp.changed_ns) >= kSettledNs;
  if (bytes.size() > max_file_ || static_cast<int64_t>(bytes.size()) != stamp.size || !settled) return;
  auto kept = std::make_shared<const std::string>(bytes);
  std::unique_lock guard(lock_);
  auto it = entries_.find(path);
  if (it != entries_.end()) {
    kept_ -= it->second.bytes->size();
    entries_.erase(it);
  }
  // Filling the budget exactly still fits; one byte more clears the whole set, while bytes already
  // handed out stay alive through their shared pointers.
  if (kept_ + bytes.size() > budget_) {
    entries_.clear();
    kept_ = 0;
  }
  entries_.emplace(path, Entry{stamp, std::move(kept)});
  kept_ += bytes.size();
}

}  // namespace rs
