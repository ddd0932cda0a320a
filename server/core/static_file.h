// A document of the web root opened for an answer: one open and one fstat give its kind, size,
// time and identity, and its bytes are read with the size known, without a further read to see
// the end. Opening never waits (a FIFO is opened without a writer and is simply not a file).
//
// Threads: one object serves one thread.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace rs {

// What identifies one version of a file's bytes.
struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  int64_t size = 0;
  int64_t modified_ns = 0;  // since the epoch
  int64_t changed_ns = 0;   // status change (any write or rename changes it too)
  bool operator==(const FileStamp&) const = default;
};

// The modification time of a stamp, to the second (as answers show it).
std::chrono::system_clock::time_point ModifiedSecond(const FileStamp& stamp);

class OpenedFile {
 public:
  OpenedFile() = default;
  // Nothing open (neither file nor folder) when path does not exist or cannot be opened.
  static OpenedFile Open(const std::string& path);
  ~OpenedFile() { Close(); }
  OpenedFile(OpenedFile&& other) noexcept { *this = std::move(other); }
  OpenedFile& operator=(OpenedFile&& other) noexcept;
  OpenedFile(const OpenedFile&) = delete;
  OpenedFile& operator=(const OpenedFile&) = delete;

  bool IsFile() const { return is_file_; }
  bool IsFolder() const { return is_folder_; }
  int64_t Size() const { return stamp_.size; }
  // The modification time, to the second (as answers show it).
  std::chrono::system_clock::time_point Modified() const { return ModifiedSecond(stamp_); }
  const FileStamp& Stamp() const { return stamp_; }

  // The bytes of a regular file (the size it had when opened; a file that says it is empty is
  // read to its end, as kernel interface files say so). Nullopt when reading fails. Closes it.
  std::optional<std::string> ReadAll();
  void Close();

 private:
  int fd_ = -1;
  bool is_file_ = false;
  bool is_folder_ = false;
  FileStamp stamp_;
};

}  // namespace rs
