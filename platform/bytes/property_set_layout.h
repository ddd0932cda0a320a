// Byte layout of property set streams ([MS-OLEPS]): the "\005SummaryInformation" and
// "\005DocumentSummaryInformation" streams of compound documents. The writer
// (property_set_writer.h) and the tests include this header.
//
// All values are little-endian.
//
//  Stream header (offset)        Value written
//  ---------------------------   ---------------------------------------------------------------
//  0  byte order u16             0xFFFE
//  2  version u16                0
//  4  system identifier u32      0x00020001
//  8  class id[16]               zero
//  24 number of sets u32
//  28 per set: format id[16], offset u32 (from the start of the stream)
//
//  Property set (offset)         from the start of the set
//  ---------------------------   ---------------------------------------------------------------
//  0  size u32                   bytes of the whole set
//  4  number of properties u32
//  8  per property: id u32, offset u32 (from the start of the set)
//     then the values, each starting on a 4-byte boundary: type u16, padding u16, data
//
//  Value types written           data
//  ---------------------------   ---------------------------------------------------------------
//  VT_I2 (2)                     i16, padded to 4 bytes
//  VT_I4 (3)                     i32
//  VT_LPSTR (30)                 u32 size (bytes including the terminating zero), the bytes in
//                                the set's code page, zero, padding to 4 bytes
//  VT_LPWSTR (31)                u32 length (UTF-16 code units including the zero), the code
//                                units, zero, padding to 4 bytes
//  VT_FILETIME (64)              u64: 100-nanosecond intervals since 1601-01-01 UTC
//
// Every set carries the code page property (id 1, VT_I2) that says how its VT_LPSTR values are
// to be read.
#pragma once

#include <cstdint>

namespace rs::oleps {

inline constexpr std::uint16_t kByteOrderMark = 0xFFFE;
inline constexpr std::uint16_t kVersion = 0;
inline constexpr std::uint32_t kSystemIdentifier = 0x00020001;
inline constexpr std::uint32_t kStreamHeaderSize = 28;
inline constexpr std::uint32_t kSetEntrySize = 20;     // format id and offset
inline constexpr std::uint32_t kSetHeaderSize = 8;     // size and number of properties
inline constexpr std::uint32_t kPropertyEntrySize = 8; // id and offset
static_assert(kStreamHeaderSize == 2 + 2 + 4 + 16 + 4, "stream header fields");
static_assert(kSetEntrySize == 16 + 4, "a format id and an offset");

enum PropertyType : std::uint16_t {
  kVtI2 = 2,
  kVtI4 = 3,
  kVtLpstr = 30,
  kVtLpwstr = 31,
  kVtFiletime = 64,
};

inline constexpr std::uint32_t kCodePageProperty = 1;

}  // namespace rs::oleps
