// Reading a written workbook stream back record by record, for the byte-level tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "exports/xls/biff_record_writer.h"
#include "platform/bytes/byte_order.h"

namespace rs::xls::test {

struct Record {
  std::uint16_t id;
  std::string data;
  std::uint64_t offset;  // of the record header in the stream
};

inline std::string Bytes(const TBiffStream& stream) {
  std::string out;
  stream.CopyTo([&out](std::string_view chunk) { out.append(chunk); });
  return out;
}

inline std::vector<Record> Records(std::string_view stream) {
  std::vector<Record> out;
  for (size_t at = 0; at + 4 <= stream.size();) {
    const std::uint16_t id = GetU16(stream, at), size = GetU16(stream, at + 2);
    out.push_back({id, std::string(stream.substr(at + 4, size)), at});
    at += 4 + size;
  }
  return out;
}

inline std::vector<Record> Find(const std::vector<Record>& records, std::uint16_t id) {
  std::vector<Record> out;
  for (const Record& r : records)
    if (r.id == id) out.push_back(r);
  return out;
}

// The records of the n-th substream (0: globals, 1: first sheet, ...), BOF to EOF.
inline std::vector<Record> Substream(const std::vector<Record>& records, int n) {
  std::vector<Record> out;
  int index = -1;
  for (const Record& r : records) {
    if (r.id == 0x0809) ++index;
    if (index == n) out.push_back(r);
    if (index == n && r.id == 0x000A) break;
  }
  return out;
}

inline std::string Hex(std::string_view bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

}  // namespace rs::xls::test
