/*
 * Frames BIFF records into one byte stream, encrypting their data as it goes in when a cipher is
 * set. The stream is held as a spilled prefix in a nameless temporary file plus a tail in buffer_,
 * and size_ always equals file_size_ + buffer_.size(). Append moves the tail to the file once the
 * file cache is enabled and the tail reaches 1 MiB. Patch rewrites four bytes wherever they
 * currently live, and CopyTo emits the file part first and then the buffer.
 */
#include "exports/xls/biff_record_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "exports/xls/biff_rc4.h"
#include "exports/xls/biff_records.h"
#include "platform/bytes/byte_order.h"
#include "platform/file_system.h"

namespace rs::xls {
namespace {

// 1 MiB: the buffer size at which Append spills to the file.
constexpr std::size_t kSpillSize = 1 << 20;

// Records whose data the encryption leaves as it is.
bool PlainRecord(std::uint16_t id) {
  switch (id) {
    case kBof:
    case kFilePass:
    case kInterfaceHdr:
    case kRrdInfo:
    case kUsrExcl:
    case kFileLock:
    case kRrdHead:
      return true;
    default:
      return false;
  }
}

// errno is read here, so this must be called right after the failing system call.
std::runtime_error FileError(const std::string& what) {
  return std::runtime_error("workbook cache file: " + what + ": " + std::strerror(errno));
}

}  // namespace

TBiffStream::TBiffStream(TBiffRC4* cipher, bool use_file_cache, std::string temp_dir)
    : cipher_(cipher), use_file_cache_(use_file_cache), temp_dir_(std::move(temp_dir)) {}

TBiffStream::~TBiffStream() {
  if (fd_ >= 0) close(fd_);
}

void TBiffStream::PutRecord(std::uint16_t id, std::string_view data) {
  if (data.size() > kMaxRecordData) throw std::logic_error("BIFF record larger than 8224 bytes");
  std::string record;
  record.reserve(kRecordHeaderSize + data.size());
  PutU16(record, id);
  PutU16(record, static_cast<std::uint16_t>(data.size()));
  record.append(data);
  if (cipher_) {
    // The four header bytes advance the key stream without being changed.
    cipher_->Apply(size_, record.data(), kRecordHeaderSize, false);
    // Whole data for PlainRecord ids, the first 4 bytes of BOUNDSHEET (fewer if its data is
    // shorter), otherwise none. For example, a 12-byte BOUNDSHEET leaves 4 bytes plain and
    // encrypts 8.
    std::size_t plain = PlainRecord(id) ? data.size() : id == kBoundSheet ? std::min<std::size_t>(kBoundSheetPlainBytes, data.size()) : 0;
    // The three Apply calls cover adjacent positions starting at size_, before Append moves size_
    // on, as Apply's ordering check requires.
    cipher_->Apply(size_ + kRecordHeaderSize, record.data() + kRecordHeaderSize, plain, false);
    cipher_->Apply(size_ + kRecordHeaderSize + plain, record.data() + kRecordHeaderSize + plain, data.size() - plain, true);
  }
  Append(record);
}

void TBiffStream::Put(std::uint16_t id, std::string_view data) {
  // The first piece keeps the caller's id. For example, 20,000 bytes become 8,224 under id, then
  // CONTINUE records of 8,224 and 3,552 bytes; empty data yields one empty record.
  PutRecord(id, data.substr(0, kMaxRecordData));
  for (std::size_t at = kMaxRecordData; at < data.size(); at += kMaxRecordData)
    PutRecord(kContinue, data.substr(at, kMaxRecordData));
}

void TBiffStream::Append(std::string_view bytes) {
  buffer_.append(bytes);
  size_ += bytes.size();
  // Without the file cache everything stays in memory.
  if (use_file_cache_ && buffer_.size() >= kSpillSize) Spill();
}

void TBiffStream::Spill() {
  if (fd_ < 0) {
    std::string folder;
    // The file is created on the first spill; `folder` receives the directory used, for the error
    // message.
    fd_ = CreateNamelessFile(temp_dir_, "rs-workbook", folder);
    if (fd_ < 0) throw FileError("cannot create in " + folder);
  }
  // pwrite may write only part of the buffer, so the loop continues at file_size_ + done.
  for (std::size_t done = 0; done < buffer_.size();) {
    const ssize_t n = pwrite(fd_, buffer_.data() + done, buffer_.size() - done, static_cast<off_t>(file_size_ + done));
    if (n < 0) throw FileError("cannot write");
    done += static_cast<std::size_t>(n);
  }
  file_size_ += buffer_.size();
  buffer_.clear();
}

void TBiffStream::Patch(std::uint64_t position, std::uint32_t value) {
  // The check is against size_, so a patch may fall in the file, the buffer, or straddle both.
  if (position + 4 > size_) throw std::logic_error("BIFF stream patch beyond its end");
  std::string bytes;
  PutU32(bytes, value);
  for (std::size_t k = 0; k < 4; ++k) {
    const std::uint64_t at = position + k;
    // Bytes at or past file_size_ are still in buffer_ at offset at - file_size_; earlier ones are
    // rewritten in the file one byte at a time.
    if (at >= file_size_) {
      buffer_[at - file_size_] = bytes[k];
    } else if (pwrite(fd_, &bytes[k], 1, static_cast<off_t>(at)) != 1) {
      throw FileError("cannot write");
    }
  }
}

void TBiffStream::CopyTo(const std::function<void(std::string_view)>& sink) const {
  std::string chunk(1 << 16, '\0');
  // Reads back in 64 KiB chunks; a short read or end of file (n <= 0) throws. Without a file,
  // file_size_ is 0 and the loop is skipped.
  for (std::uint64_t at = 0; at < file_size_;) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), file_size_ - at));
    const ssize_t n = pread(fd_, chunk.data(), want, static_cast<off_t>(at));
    if (n <= 0) throw FileError("cannot read");
    sink(std::string_view(chunk.data(), static_cast<std::size_t>(n)));
    at += static_cast<std::uint64_t>(n);
  }
  // The buffered tail goes last, and sink is called even when it is empty.
  sink(buffer_);
}

}  // namespace rs::xls
