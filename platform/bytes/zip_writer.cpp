/*
 * Writes a ZIP archive front to back: each entry becomes a local header followed at once by its
 * stored or deflated bytes, and written_ counts every byte so each entry knows its header's
 * offset. Add and the Begin, Write, End sequence both end in WriteEntry; the streamed form first
 * collects its bytes in buffer_, through a DeflateStage when deflating. CheckName guards both
 * paths against calls out of order and against the format's limits. Finish turns the recorded
 * entries into the central directory and the end record.
 */
#include "platform/bytes/zip_writer.h"

#include <limits>
#include <ostream>

#include "platform/bytes/byte_order.h"
#include "platform/bytes/deflate_stage.h"

namespace rs {
namespace {

constexpr std::uint32_t kLocalHeaderSignature = 0x04034B50;
constexpr std::uint32_t kCentralHeaderSignature = 0x02014B50;
constexpr std::uint32_t kEndOfDirectorySignature = 0x06054B50;
constexpr std::uint16_t kVersion = 20;           // 2.0: deflate, folders
constexpr std::uint16_t kUtf8NameFlag = 1 << 11;  // the name is UTF-8
constexpr std::uint64_t kMax32 = std::numeric_limits<std::uint32_t>::max();
constexpr size_t kMaxEntries = 0xFFFF;
constexpr size_t kStoredUpTo = 128;

// Sets the UTF-8 flag only when some byte is 0x80 or above: "a.txt" gives 0, while a name with any
// non-ASCII character gives 2048.
std::uint16_t Flags(const std::string& name) {
  for (unsigned char c : name)
    if (c >= 0x80) return kUtf8NameFlag;
  return 0;
}

// The fields the local and the central header share, from "version needed" to the extra length.
void PutCommonFields(std::string& out, const std::string& name, ZipMethod method, std::uint32_t crc,
                     std::uint64_t compressed, std::uint64_t uncompressed) {
  PutU16(out, kVersion);
  PutU16(out, Flags(name));
  PutU16(out, static_cast<std::uint16_t>(method));
  PutU16(out, kZipFixedDosTime);
  PutU16(out, kZipFixedDosDate);
  PutU32(out, crc);
  // The narrowing casts cannot lose bits: WriteEntry rejects any size above kMax32 before an entry
  // is written or recorded, and the central directory reads only recorded entries.
  PutU32(out, static_cast<std::uint32_t>(compressed));
  PutU32(out, static_cast<std::uint32_t>(uncompressed));
  // CheckName has already rejected names longer than 0xFFFF bytes, so the length fits 16 bits.
  PutU16(out, static_cast<std::uint16_t>(name.size()));
  PutU16(out, 0);  // extra field length
}

}  // namespace

ZipWriter::ZipWriter(std::ostream& out, int level) : out_(out), level_(level) {}

ZipWriter::~ZipWriter() = default;

void ZipWriter::CheckName(std::string_view name) {
  if (finished_) throw ZipError("ZIP archive already finished");
  if (open_) throw ZipError("ZIP entry " + current_.name + " is still open");
  if (name.empty() || name.size() > 0xFFFF) throw ZipError("ZIP entry name empty or too long");
  // The transparent std::less<> comparator lets the string_view be looked up without building a
  // std::string.
  if (names_.contains(name)) throw ZipError("ZIP entry " + std::string(name) + " added twice");
  // Checked before adding, so the count never passes 65535 and fits the end record's 16-bit count
  // fields.
  if (entries_.size() >= kMaxEntries) throw ZipError("more than 65535 entries for a ZIP archive");
}

void ZipWriter::Put(std::string_view bytes) {
  out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out_) throw ZipError("cannot write the ZIP archive");
  // Counted only after the stream reports success; a failed write throws before written_ moves.
  written_ += bytes.size();
}

void ZipWriter::Add(std::string_view name, std::string_view data, ZipMethod method) {
  CheckName(name);
  // Overrides the caller's choice: a 100-byte part asked for as kDeflated is still stored.
  if (data.size() <= kStoredUpTo) method = ZipMethod::kStored;
  Entry entry{std::string(name), method};
  // The CRC is always taken over the uncompressed bytes, whichever method is used.
  entry.crc = Crc32(data);
  entry.uncompressed = data.size();
  if (method == ZipMethod::kStored) {
    WriteEntry(std::move(entry), data);
    return;
  }
  const std::string packed = Deflate(data, DeflateOptions::Raw(level_));
  WriteEntry(std::move(entry), packed);
}

void ZipWriter::Begin(std::string_view name, ZipMethod method) {
  CheckName(name);
  current_ = Entry{std::string(name), method};
  buffer_.clear();
  // When deflating, the stage writes its compressed output into buffer_ and keeps the CRC itself
  // (End reads it back); stored entries take their CRC in Write instead.
  if (method == ZipMethod::kDeflated) stage_ = std::make_unique<DeflateStage>(buffer_, DeflateOptions::Raw(level_));
  open_ = true;
}

void ZipWriter::Write(std::string_view data) {
  if (!open_) throw ZipError("ZIP write without an open entry");
  if (stage_) {
    stage_->Write(data);
  } else {
    current_.crc = Crc32(data, current_.crc);
    buffer_.append(data);
  }
  current_.uncompressed += data.size();
  // Checked on every piece, so an oversized entry fails while streaming instead of after End.
  if (buffer_.size() > kMax32 || current_.uncompressed > kMax32)
    throw ZipError("ZIP entry " + current_.name + " is larger than 4 GiB");
}

void ZipWriter::End() {
  if (!open_) throw ZipError("ZIP entry end without an open entry");
  if (stage_) {
    stage_->Finish();
    current_.crc = stage_->Crc();
    stage_.reset();
  }
  open_ = false;
  std::string data = std::move(buffer_);
  // Puts the moved-from buffer back into a known empty state.
  buffer_.clear();
  WriteEntry(std::move(current_), data);
}

void ZipWriter::WriteEntry(Entry entry, std::string_view data) {
  entry.compressed = data.size();
  // The offset counts only bytes this writer has put, starting from 0 when it was made.
  entry.offset = written_;
  // The offset is checked as well because the central directory stores it in 32 bits.
  if (entry.compressed > kMax32 || entry.uncompressed > kMax32 || entry.offset > kMax32)
    throw ZipError("ZIP entry " + entry.name + " does not fit a ZIP archive (4 GiB)");
  std::string header;
  PutU32(header, kLocalHeaderSignature);
  PutCommonFields(header, entry.name, entry.method, entry.crc, entry.compressed, entry.uncompressed);
  header += entry.name;
  Put(header);
  Put(data);
  // The name and the entry are recorded only after both writes have succeeded.
  names_.insert(entry.name);
  entries_.push_back(std::move(entry));
}

void ZipWriter::Finish() {
  // A second Finish writes nothing.
  if (finished_) return;
  if (open_) throw ZipError("ZIP entry " + current_.name + " is still open");
  const std::uint64_t directory_offset = written_;
  std::string directory;
  for (const Entry& e : entries_) {
    PutU32(directory, kCentralHeaderSignature);
    PutU16(directory, kVersion);  // made by: MS-DOS attributes, version 2.0
    PutCommonFields(directory, e.name, e.method, e.crc, e.compressed, e.uncompressed);
    PutU16(directory, 0);  // comment length
    PutU16(directory, 0);  // disk number
    PutU16(directory, 0);  // internal attributes
    PutU32(directory, 0);  // external attributes
    PutU32(directory, static_cast<std::uint32_t>(e.offset));
    directory += e.name;
  }
  const std::uint64_t directory_size = directory.size();
  // Checked before the end record is appended, because that record holds both the directory's size
  // and its offset in 32 bits.
  if (directory_offset + directory_size > kMax32) throw ZipError("the ZIP archive is larger than 4 GiB");
  PutU32(directory, kEndOfDirectorySignature);
  PutU16(directory, 0);  // this disk
  PutU16(directory, 0);  // disk of the directory
  // The count on this disk and the total are the same, since the archive is always a single disk.
  PutU16(directory, static_cast<std::uint16_t>(entries_.size()));
  PutU16(directory, static_cast<std::uint16_t>(entries_.size()));
  PutU32(directory, static_cast<std::uint32_t>(directory_size));
  PutU32(directory, static_cast<std::uint32_t>(directory_offset));
  PutU16(directory, 0);  // comment length
  Put(directory);
  finished_ = true;
}

}  // namespace rs
