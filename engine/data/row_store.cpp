/*
 * Stores rows as compact bytes in blocks: each row is a varint field count followed by one tagged
 * value per field, and each block records where each of its rows starts. Once a block holds
 * kBlockBytes, the next row starts a new block and the full one is sealed. Sealed blocks stay in
 * memory up to the limit; beyond it their bytes go to an unnamed file and only the offset stays.
 * Get finds the block by binary search, reads a spilled block back through two cache slots, and
 * decodes only the field asked for by skipping those before it.
 */
#include "engine/data/row_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/report_error.h"
#include "platform/file_system.h"

namespace rs::engine {
namespace {

// A block is completed once its rows take this many bytes: large enough that a file read brings
// many rows, small enough that the two blocks read back cost little.
constexpr size_t kBlockBytes = 64 * 1024;

// One tag byte comes before every value; null and booleans need nothing after it.
enum Tag : char { kNull, kFalse, kTrue, kInteger, kFloat, kDecimal, kText, kDateTime, kBlob };

std::string SystemError() { return std::strerror(errno); }

// Seven bits per byte, lowest first, with the high bit set on all but the last: 300 becomes 0xAC
// 0x02.
void PutVarint(std::string& out, uint64_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<char>(v | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<char>(v));
}

uint64_t GetVarint(const char*& p) {
  uint64_t v = 0;
  for (int shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(*p++);
    v |= static_cast<uint64_t>(byte & 0x7f) << shift;
    if (byte < 0x80) return v;
  }
}

// Zigzag encoding: -1 becomes 1, 1 becomes 2 and -2 becomes 3, so small negative numbers stay one
// byte.
void PutSigned(std::string& out, int64_t v) {
  PutVarint(out, (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63));
}

int64_t GetSigned(const char*& p) {
  const uint64_t z = GetVarint(p);
  return static_cast<int64_t>(z >> 1) ^ -static_cast<int64_t>(z & 1);
}

void PutDouble(std::string& out, Tag tag, double d) {
  out.push_back(tag);
  char bytes[sizeof d];
  std::memcpy(bytes, &d, sizeof d);
  out.append(bytes, sizeof d);
}

double GetDouble(const char*& p) {
  double d;
  std::memcpy(&d, p, sizeof d);
  p += sizeof d;
  return d;
}

void PutBytes(std::string& out, Tag tag, std::string_view bytes) {
  out.push_back(tag);
  PutVarint(out, bytes.size());
  out.append(bytes);
}

void Encode(std::string& out, const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Null: out.push_back(kNull); return;
    case Value::Kind::Boolean: out.push_back(v.AsBoolean() ? kTrue : kFalse); return;
    case Value::Kind::Integer:
      out.push_back(kInteger);
      PutSigned(out, v.AsInteger());
      return;
    case Value::Kind::Float: PutDouble(out, kFloat, v.AsFloat()); return;
    case Value::Kind::Decimal:
      out.push_back(kDecimal);
      PutSigned(out, v.AsDecimal().units);
      return;
    case Value::Kind::Text: PutBytes(out, kText, v.Bytes()); return;
    case Value::Kind::DateTime: PutDouble(out, kDateTime, v.AsDateTime().days); return;
    case Value::Kind::Blob: PutBytes(out, kBlob, v.Bytes()); return;
  }
}

// Database values as the dataset hands them out, without building a
// Value on the way.
void Encode(std::string& out, const db::DbValue& v) {
  if (auto* i = std::get_if<int64_t>(&v)) {
    out.push_back(kInteger);
    PutSigned(out, *i);
  } else if (auto* truth = std::get_if<bool>(&v)) {
    out.push_back(*truth ? kTrue : kFalse);
  } else if (auto* d = std::get_if<double>(&v)) {
    PutDouble(out, kFloat, *d);
  } else if (auto* s = std::get_if<std::string>(&v)) {
    PutBytes(out, kText, *s);
  } else if (auto* t = std::get_if<db::DbDateTime>(&v)) {
    // Database dates become day numbers, the same form a DateTime value is stored in.
    PutDouble(out, kDateTime, FromCivil({t->year, t->month, t->day, t->hour, t->minute, t->second}).days);
  } else if (auto* b = std::get_if<db::DbBlob>(&v)) {
    PutBytes(out, kBlob, b->bytes);
  } else {
    out.push_back(kNull);
  }
}

// Moves past one value without building it; null and booleans are only their tag.
void Skip(const char*& p) {
  switch (*p++) {
    case kInteger:
    case kDecimal: GetVarint(p); return;
    case kFloat:
    case kDateTime: p += sizeof(double); return;
    case kText:
    case kBlob: {
      const uint64_t n = GetVarint(p);
      p += n;
      return;
    }
    default: return;
  }
}

Value Decode(const char* p) {
  switch (*p++) {
    case kFalse: return Value::Boolean(false);
    case kTrue: return Value::Boolean(true);
    case kInteger: return Value::Integer(GetSigned(p));
    case kFloat: return Value::Float(GetDouble(p));
    case kDecimal: return Value::FromDecimal(Decimal{GetSigned(p)});
    case kDateTime: return Value::Date(DateTime{GetDouble(p)});
    case kText:
    case kBlob: {
      const bool text = p[-1] == kText;
      const uint64_t n = GetVarint(p);
      std::string bytes(p, n);
      return text ? Value::Text(std::move(bytes)) : Value::FromBlob(std::move(bytes));
    }
    default: return {};
  }
}

// What a block counts against the memory limit: its bytes plus four per row offset.
size_t BlockBytes(const std::string& data, const std::vector<uint32_t>& starts) {
  return data.size() + starts.size() * sizeof(uint32_t);
}

}  // namespace

RowStore::~RowStore() { CloseFile(); }

void RowStore::SetMemoryLimit(size_t bytes, std::string folder) {
  limit_ = bytes;
  folder_ = std::move(folder);
}

size_t RowStore::FileBlocks() const {
  return static_cast<size_t>(std::count_if(blocks_.begin(), blocks_.end(), [](const Block& b) { return b.offset >= 0; }));
}

void RowStore::BeginRow() {
  // A block is closed only when a new row begins after it reached kBlockBytes, so rows never
  // straddle blocks and a block can pass that size by its last row.
  if (blocks_.empty() || blocks_.back().data.size() >= kBlockBytes) {
    if (!blocks_.empty()) Seal();
    blocks_.emplace_back();
    blocks_.back().first_row = count_;
  }
  Block& block = blocks_.back();
  block.starts.push_back(static_cast<uint32_t>(block.data.size()));
}

void RowStore::EndRow() {
  ++blocks_.back().rows;
  ++count_;
}

void RowStore::Append(const std::vector<Value>& row) {
  BeginRow();
  std::string& data = blocks_.back().data;
  PutVarint(data, row.size());
  for (const Value& v : row) Encode(data, v);
  EndRow();
}

void RowStore::Append(const std::vector<db::DbValue>& row) {
  BeginRow();
  std::string& data = blocks_.back().data;
  PutVarint(data, row.size());
  for (const db::DbValue& v : row) Encode(data, v);
  EndRow();
}

// The last block is complete: it stays in memory while the limit allows, else goes to the file.
void RowStore::Seal() {
  Block& block = blocks_.back();
  block.data.shrink_to_fit();
  block.starts.shrink_to_fit();
  const size_t bytes = BlockBytes(block.data, block.starts);
  // A limit of 0 means no limit, and only sealed blocks are counted. With a 100 KiB limit and
  // blocks just over 64 KiB, the first sealed block stays and the second goes to the file.
  if (limit_ == 0 || memory_bytes_ + bytes <= limit_) {
    memory_bytes_ += bytes;
    return;
  }
  Spill(block);
}

void RowStore::Spill(Block& block) {
  if (fd_ < 0) OpenFile();
  // The file holds the row bytes followed by the row offsets; Load splits them again at
  // data_length.
  std::string bytes = block.data;  // the block stays whole if the write fails
  block.data_length = bytes.size();
  bytes.append(reinterpret_cast<const char*>(block.starts.data()), block.starts.size() * sizeof(uint32_t));
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = pwrite(fd_, bytes.data() + done, bytes.size() - done, file_end_ + static_cast<int64_t>(done));
    if (n < 0) throw ReportError("cannot write the dataset's rows to a file: " + SystemError());
    done += static_cast<size_t>(n);
  }
  // Set only after the whole block is written; offset >= 0 is what marks a block as spilled.
  block.offset = file_end_;
  file_end_ += static_cast<int64_t>(bytes.size());
  block.data = std::string();
  block.starts = std::vector<uint32_t>();
}

const RowStore::Loaded& RowStore::Load(size_t index) const {
  // Slot 0 holds the most recently used block: a hit in slot 1 is swapped to the front, and a miss
  // overwrites the slot used longer ago.
  if (loaded_[0].block == index) return loaded_[0];
  std::swap(loaded_[0], loaded_[1]);
  if (loaded_[0].block == index) return loaded_[0];
  const Block& block = blocks_[index];
  Loaded& slot = loaded_[0];
  // Marked empty during the read, so a failed read cannot leave the slot claiming the block.
  slot.block = SIZE_MAX;
  // Row bytes plus four bytes per row for the offsets, as Spill wrote them.
  const size_t length = block.data_length + block.rows * sizeof(uint32_t);
  std::string bytes(length, '\0');
  size_t done = 0;
  while (done < length) {
    const ssize_t n = pread(fd_, bytes.data() + done, length - done, block.offset + static_cast<int64_t>(done));
    if (n <= 0)
      throw ReportError("cannot read the dataset's rows back from their file: " +
                        (n == 0 ? std::string("it is cut short") : SystemError()));
    done += static_cast<size_t>(n);
  }
  slot.starts.resize(block.rows);
  std::memcpy(slot.starts.data(), bytes.data() + block.data_length, block.rows * sizeof(uint32_t));
  bytes.resize(block.data_length);
  slot.data = std::move(bytes);
  slot.block = index;
  return slot;
}

Value RowStore::Get(size_t row, size_t column) const {
  // Finds the last block whose first_row is not above row: with first rows 0, 800 and 1650 and row
  // 900, after is the third block and index is 1. row must be below the row count; DataSet asks
  // only after HasRow.
  const auto after = std::upper_bound(blocks_.begin(), blocks_.end(), row,
                                      [](size_t r, const Block& b) { return r < b.first_row; });
  const size_t index = static_cast<size_t>(after - blocks_.begin()) - 1;
  const Block& block = blocks_[index];
  const std::string* data = &block.data;
  const std::vector<uint32_t>* starts = &block.starts;
  if (block.offset >= 0) {
    // The reference stays valid only until the next Load, so the value is decoded right away.
    const Loaded& loaded = Load(index);
    data = &loaded.data;
    starts = &loaded.starts;
  }
  const char* p = data->data() + (*starts)[row - block.first_row];
  const uint64_t fields = GetVarint(p);
  // A row stored with fewer fields than column reads as null.
  if (column >= fields) return {};
  for (size_t i = 0; i < column; ++i) Skip(p);
  return Decode(p);
}

void RowStore::Clear() {
  blocks_.clear();
  blocks_.shrink_to_fit();
  count_ = 0;
  memory_bytes_ = 0;
  // Emptied so a block index reused after clearing cannot return the old block's bytes.
  for (Loaded& slot : loaded_) slot = Loaded{};
  CloseFile();
}

void RowStore::OpenFile() {
  std::string folder;
  fd_ = CreateNamelessFile(folder_, "rs-rows", folder);
  if (fd_ < 0) throw ReportError("cannot create a file for the dataset's rows in " + folder + ": " + SystemError());
  file_end_ = 0;
}

void RowStore::CloseFile() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  file_end_ = 0;
}

}  // namespace rs::engine
