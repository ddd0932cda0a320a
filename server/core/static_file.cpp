/*
 * Opens a path once and takes kind and stamp from fstat on that descriptor. Only a regular file
 * keeps its descriptor. ReadAll reads it with the stat size as the expected length and keeps
 * whatever a short read returns.
 */
#include "server/core/static_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace rs {
namespace {

int64_t Nanoseconds(const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

// Loops until size bytes arrive, retrying on EINTR. got holds the count even when end of file
// stops it early; false means a read error.
bool ReadFully(int fd, char* out, size_t size, size_t& got) {
  got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, out + got, size - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;  // shrunk since it was opened
    got += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

OpenedFile OpenedFile::Open(const std::string& path) {
  OpenedFile file;
  // Non-blocking so that a FIFO does not wait for a writer; reading a regular file ignores it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return file;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) {
    ::close(fd);
    return file;
  }
  file.is_file_ = S_ISREG(st.st_mode);
  file.is_folder_ = S_ISDIR(st.st_mode);
  file.stamp_ = {st.st_dev, st.st_ino, static_cast<int64_t>(st.st_size), Nanoseconds(st.st_mtim),
                 Nanoseconds(st.st_ctim)};
  if (file.is_file_) file.fd_ = fd;
  else ::close(fd);  // a folder only answers with its index document
  return file;
}

// Takes the other's descriptor and leaves it -1, so only one object ever closes it; this object's
// old descriptor is closed first.
OpenedFile& OpenedFile::operator=(OpenedFile&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    is_file_ = other.is_file_;
    is_folder_ = other.is_folder_;
    stamp_ = other.stamp_;
  }
  return *this;
}

std::chrono::system_clock::time_point ModifiedSecond(const FileStamp& stamp) {
  // Integer division truncates: 5'999'999'999 ns gives second 5.
  return std::chrono::system_clock::time_point(std::chrono::seconds(stamp.modified_ns / 1'000'000'000));
}

std::optional<std::string> OpenedFile::ReadAll() {
  if (fd_ < 0) return std::nullopt;
  std::string data;
  size_t got = 0;
  bool ok = true;
  // A nonzero size is read into one buffer of that size. A zero size is read in 16 KiB chunks
  // until a chunk comes back short.
  if (stamp_.size > 0) {
    data.resize(static_cast<size_t>(stamp_.size));
    ok = ReadFully(fd_, data.data(), data.size(), got);
    data.resize(got);
  } else {
    char buffer[16 * 1024];
    while (ok) {
      ok = ReadFully(fd_, buffer, sizeof buffer, got);
      data.append(buffer, got);
      if (got < sizeof buffer) break;
    }
  }
  Close();
  if (!ok) return std::nullopt;
  return data;
}

void OpenedFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace rs
