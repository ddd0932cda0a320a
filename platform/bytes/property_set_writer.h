// Builds property set streams ([MS-OLEPS]; layout in property_set_layout.h): the document
// properties (title, author, times, ...) that file managers and office programs read from a
// compound document without opening its content.
//
//   PropertySetStream stream;
//   PropertySet& summary = stream.Add(kSummaryInformation);
//   summary.AddAnsi(2, "Quarterly sales");
//   std::string bytes = stream.Bytes();
//
// Not thread-safe.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace rs {

// A format identifier as its 16 bytes in file order (the GUID's first three fields little-endian).
using FormatId = std::array<std::uint8_t, 16>;

// {F29F85E0-4FF9-1068-AB91-08002B27B3D9}: the summary information set.
extern const FormatId kSummaryInformationId;
// {D5CDD502-2E9C-101B-9397-08002B2CF9AE}: the document summary information set.
extern const FormatId kDocumentSummaryInformationId;

class PropertySet {
 public:
  // ANSI strings are UTF-8 here and stored in `code_page` (1252 unless given), which the set
  // records as its code page property.
  explicit PropertySet(const FormatId& id, int code_page = 1252);

  const FormatId& Id() const { return id_; }
  // A string (VT_LPSTR) in the set's code page; nothing for an empty string.
  void AddAnsi(std::uint32_t id, std::string_view utf8);
  // A string (VT_LPWSTR); nothing for an empty string.
  void AddUnicode(std::uint32_t id, std::string_view utf8);
  void AddInt32(std::uint32_t id, std::int32_t value);
  // A file time: 100-nanosecond intervals since 1601-01-01 UTC.
  void AddTime(std::uint32_t id, std::uint64_t file_time);
  // A value of `type` whose data (after the type word and its padding) is `data`, padded to 4.
  void Add(std::uint32_t id, std::uint16_t type, std::string_view data);

  std::string Bytes() const;

 private:
  struct Property {
    std::uint32_t id;
    std::string value;  // type, padding, data, padded to 4 bytes
  };
  FormatId id_;
  int code_page_;
  std::vector<Property> properties_;
};

class PropertySetStream {
 public:
  // The new set; stays valid while the stream lives.
  PropertySet& Add(const FormatId& id, int code_page = 1252);
  std::string Bytes() const;

 private:
  std::deque<PropertySet> sets_;
};

// Seconds since 1970-01-01 UTC as a file time.
std::uint64_t UnixTimeToFileTime(std::int64_t seconds);

}  // namespace rs
