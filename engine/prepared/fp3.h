// The FP3 container: a fixed header, then the zlib-compressed UTF-8 XML of a prepared report.
// Layout (little-endian): 8-byte signature "RSFP3\r\n\x1a", uint32 version, uint32 flags (0),
// uint64 length of the XML, uint32 CRC-32 of the XML, then the zlib stream. See docs/FP3.md.
#pragma once

#include <string>
#include <string_view>

namespace rs::engine {

constexpr unsigned kFp3Version = 1;

std::string EncodeFp3(std::string_view xml);
// The XML inside; raises ReportError naming the fault for foreign, truncated, damaged or newer data.
std::string DecodeFp3(std::string_view bytes);

}  // namespace rs::engine
