// TBiffStream: the record buffer a workbook is written into before it becomes the "Workbook"
// stream of the compound document. Records go in whole (Put splits data beyond 8,224 bytes into
// CONTINUE records); with a cipher they are encrypted as they go in, record headers, BOF,
// FILEPASS, INTERFACEHDR and the revision-log records left plain, and BOUNDSHEET's stream
// position too, so that Patch can fill that position in later.
//
// With a file cache the bytes beyond the first megabyte go to a nameless temporary file, so a
// very large workbook costs little memory.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace rs::xls {

class TBiffRC4;

class TBiffStream {
 public:
  // `cipher` may be null (not owned, must outlive the stream). `temp_dir` (the system's when
  // empty) holds the cache file when `use_file_cache`.
  explicit TBiffStream(TBiffRC4* cipher = nullptr, bool use_file_cache = false, std::string temp_dir = "");
  ~TBiffStream();
  TBiffStream(const TBiffStream&) = delete;
  TBiffStream& operator=(const TBiffStream&) = delete;

  std::uint64_t Size() const { return size_; }
  // One record; std::logic_error when `data` exceeds 8,224 bytes.
  void PutRecord(std::uint16_t id, std::string_view data);
  // A record whose data may be longer: the rest follows in CONTINUE records.
  void Put(std::uint16_t id, std::string_view data);
  // Overwrites four bytes at `position` (a BOUNDSHEET's stream position, left unencrypted).
  void Patch(std::uint64_t position, std::uint32_t value);

  // Hands the whole stream over in chunks, in order.
  void CopyTo(const std::function<void(std::string_view)>& sink) const;

 private:
  void Append(std::string_view bytes);
  void Spill();

  TBiffRC4* cipher_;
  bool use_file_cache_;
  std::string temp_dir_;
  std::string buffer_;          // the bytes not yet in the file
  std::uint64_t file_size_ = 0; // bytes in the file (before buffer_)
  std::uint64_t size_ = 0;
  int fd_ = -1;
};

}  // namespace rs::xls
