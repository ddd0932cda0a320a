/*
 * Builds the bytes of property set streams. A PropertySet collects typed values, each already
 * encoded as type, padding and data, and Bytes puts its size, count and offset table in front of
 * them. A PropertySetStream puts the stream header and one format id and offset per set in front
 * of the sets' bytes. Every offset is computed from the sizes of what precedes it, so sets and
 * properties appear in the order they were added.
 */
#include "platform/bytes/property_set_writer.h"

#include "platform/bytes/byte_order.h"
#include "platform/bytes/property_set_layout.h"
#include "platform/code_page.h"
#include "platform/fonts/utf8.h"

namespace rs {

using namespace oleps;

const FormatId kSummaryInformationId = {0xE0, 0x85, 0x9F, 0xF2, 0xF9, 0x4F, 0x68, 0x10,
                                        0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9};
const FormatId kDocumentSummaryInformationId = {0x02, 0xD5, 0xCD, 0xD5, 0x9C, 0x2E, 0x1B, 0x10,
                                                0x93, 0x97, 0x08, 0x00, 0x2B, 0x2C, 0xF9, 0xAE};

namespace {

void PadTo4(std::string& out) {
  while (out.size() % 4) out += '\0';
}

}  // namespace

PropertySet::PropertySet(const FormatId& id, int code_page) : id_(id), code_page_(code_page) {
  std::string data;
  // The code page goes through uint16 so values above 32767 keep their bit pattern: 65001 is
  // stored as the int16 -535.
  PutI16(data, static_cast<std::int16_t>(static_cast<std::uint16_t>(code_page)));
  // The code page is added in the constructor, so it is always a set's first property.
  Add(kCodePageProperty, kVtI2, data);
}

void PropertySet::Add(std::uint32_t id, std::uint16_t type, std::string_view data) {
  std::string value;
  PutU16(value, type);
  PutU16(value, 0);
  value.append(data);
  // Each value is padded to a multiple of 4, which keeps every offset in Bytes on a 4-byte
  // boundary. A VT_I2 value of 2 + 2 + 2 bytes becomes 8.
  PadTo4(value);
  properties_.push_back({id, std::move(value)});
}

void PropertySet::AddAnsi(std::uint32_t id, std::string_view utf8) {
  // Empty text adds no property at all.
  if (utf8.empty()) return;
  const std::string bytes = Utf8ToCodePage(utf8, code_page_);
  std::string data;
  // The size counts the terminating zero. "abc" in a single-byte code page gives 4, and the whole
  // value takes 4 + 4 + 3 + 1 = 12 bytes.
  PutU32(data, static_cast<std::uint32_t>(bytes.size() + 1));
  data.append(bytes);
  data += '\0';
  Add(id, kVtLpstr, data);
}

void PropertySet::AddUnicode(std::uint32_t id, std::string_view utf8) {
  if (utf8.empty()) return;
  const std::u16string wide = Utf8ToUtf16(utf8);
  std::string data;
  // Here the count is in UTF-16 code units including the zero, so "ab" gives 3.
  PutU32(data, static_cast<std::uint32_t>(wide.size() + 1));
  for (char16_t c : wide) PutU16(data, c);
  PutU16(data, 0);
  Add(id, kVtLpwstr, data);
}

void PropertySet::AddInt32(std::uint32_t id, std::int32_t value) {
  std::string data;
  PutI32(data, value);
  Add(id, kVtI4, data);
}

void PropertySet::AddTime(std::uint32_t id, std::uint64_t file_time) {
  std::string data;
  PutU64(data, file_time);
  Add(id, kVtFiletime, data);
}

std::string PropertySet::Bytes() const {
  // Values start after the size, count and id/offset table. Two properties give a table of 8 + 2 *
  // 8 = 24 bytes, so the first value sits at 24 and, after the 8-byte code page, the second at 32.
  const std::uint32_t table = kSetHeaderSize + static_cast<std::uint32_t>(properties_.size()) * kPropertyEntrySize;
  std::string head, values;
  for (const Property& p : properties_) {
    PutU32(head, p.id);
    PutU32(head, table + static_cast<std::uint32_t>(values.size()));
    values += p.value;
  }
  std::string out;
  // The set's size covers its header, table and all values.
  PutU32(out, table + static_cast<std::uint32_t>(values.size()));
  PutU32(out, static_cast<std::uint32_t>(properties_.size()));
  return out + head + values;
}

PropertySet& PropertySetStream::Add(const FormatId& id, int code_page) { return sets_.emplace_back(id, code_page); }

std::string PropertySetStream::Bytes() const {
  std::string out;
  PutU16(out, kByteOrderMark);
  PutU16(out, kVersion);
  PutU32(out, kSystemIdentifier);
  out.append(16, '\0');
  PutU32(out, static_cast<std::uint32_t>(sets_.size()));
  std::string body;
  // The first set starts after the stream header and every set entry: with one set, at 28 + 20 =
  // 48.
  const std::uint32_t first = kStreamHeaderSize + static_cast<std::uint32_t>(sets_.size()) * kSetEntrySize;
  for (const PropertySet& set : sets_) {
    out.append(reinterpret_cast<const char*>(set.Id().data()), set.Id().size());
    PutU32(out, first + static_cast<std::uint32_t>(body.size()));
    body += set.Bytes();
  }
  return out + body;
}

std::uint64_t UnixTimeToFileTime(std::int64_t seconds) {
  constexpr std::int64_t kEpochDifference = 11644473600;  // seconds from 1601-01-01 to 1970-01-01
  // Unix seconds are shifted by the 1601-to-1970 gap and scaled to 100-nanosecond units, so 0
  // gives 116444736000000000.
  return static_cast<std::uint64_t>(seconds + kEpochDifference) * 10000000u;
}

}  // namespace rs
