/*
 * Stores each distinct picture's bytes once. Add hashes the bytes and compares them with earlier
 * slots of equal hash, then returns the existing id or a new one with a flag saying it was added.
 * New slots keep their bytes in memory. With the file cache on, the bytes are appended instead to
 * one nameless file, opened on first use, which Bytes reads back with pread. Clear drops every
 * slot and closes the file.
 */
#include "engine/export/picture_cache.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <stdexcept>

#include "engine/report_error.h"
#include "platform/file_system.h"

namespace rs::engine {
namespace {

std::string SystemError() { return std::strerror(errno); }

}  // namespace

PictureCache::~PictureCache() {
  if (fd_ >= 0) close(fd_);
}

// Only later Adds follow the new setting; existing slots stay where they are.
void PictureCache::SetFileCache(bool use_file, const std::string& folder) {
  use_file_ = use_file;
  folder_ = folder;
}

PictureCache::Entry PictureCache::Add(std::string_view bytes) {
  const size_t hash = std::hash<std::string_view>{}(bytes);
  const auto [first, last] = by_hash_.equal_range(hash);
  for (auto it = first; it != last; ++it)
    if (slots_[it->second].length == bytes.size() && Bytes(it->second) == bytes) return {it->second, false};
  Slot slot;
  slot.length = bytes.size();
  // Empty pictures stay in memory and never open the file.
  if (use_file_ && !bytes.empty()) {
    if (fd_ < 0) OpenFile();
    for (size_t done = 0; done < bytes.size();) {
      // pwrite may write less than asked, so the loop continues from where it stopped.
      const ssize_t n = pwrite(fd_, bytes.data() + done, bytes.size() - done, file_end_ + static_cast<int64_t>(done));
      if (n < 0) throw ReportError("cannot write the picture cache file: " + SystemError());
      done += static_cast<size_t>(n);
    }
    slot.offset = file_end_;
    file_end_ += static_cast<int64_t>(bytes.size());
  } else {
    slot.bytes.assign(bytes);
  }
  const size_t id = slots_.size();
  slots_.push_back(std::move(slot));
  by_hash_.emplace(hash, id);
  return {id, true};
}

std::string PictureCache::Bytes(size_t id) const {
  const Slot& slot = slots_.at(id);
  // A negative offset marks a slot kept in memory.
  if (slot.offset < 0) return slot.bytes;
  std::string bytes(slot.length, '\0');
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = pread(fd_, bytes.data() + done, bytes.size() - done, slot.offset + static_cast<int64_t>(done));
    // A read of zero bytes means the file ended before the slot's length.
    if (n <= 0) throw ReportError("cannot read the picture cache file: " + (n == 0 ? std::string("cut short") : SystemError()));
    done += static_cast<size_t>(n);
  }
  return bytes;
}

void PictureCache::OpenFile() {
  std::string folder;
  // folder receives the folder actually used, for the error message.
  fd_ = CreateNamelessFile(folder_, "rs-pictures", folder);
  if (fd_ < 0) throw ReportError("cannot create the picture cache file in " + folder + ": " + SystemError());
  file_end_ = 0;
}

// Ids handed out before Clear no longer name any slot.
void PictureCache::Clear() {
  slots_.clear();
  by_hash_.clear();
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  file_end_ = 0;
}

}  // namespace rs::engine
