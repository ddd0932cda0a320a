// Appending and reading fixed-size numbers in byte strings, for binary file formats: little-endian
// (the unmarked names: metafiles, workbooks, compound documents, ZIP) and big-endian (the *BE
// names: font tables, PNG chunks).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace rs {

inline void PutU8(std::string& out, std::uint8_t v) { out += static_cast<char>(v); }
inline void PutU16(std::string& out, std::uint16_t v) {
  // Low byte first: 0x1234 is appended as 34 12.
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}
inline void PutU32(std::string& out, std::uint32_t v) {
  // 0x01020304 is appended as 04 03 02 01.
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
// Signed values go out as their two's-complement bits, so -1 becomes FF FF FF FF.
inline void PutI32(std::string& out, std::int32_t v) { PutU32(out, static_cast<std::uint32_t>(v)); }
inline void PutI16(std::string& out, std::int16_t v) { PutU16(out, static_cast<std::uint16_t>(v)); }
inline void PutF32(std::string& out, float v) {
  std::uint32_t bits;
  // The float's raw bits are copied, not converted, so the bytes are its in-memory bit pattern in
  // little-endian order.
  std::memcpy(&bits, &v, 4);
  PutU32(out, bits);
}
// Overwrites four bytes at `offset` (which must lie inside `out`).
inline void PatchU32(std::string& out, std::size_t offset, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[offset + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Unchecked reads; callers check the length first.
inline std::uint16_t GetU16(std::string_view in, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(in[at]) | (static_cast<unsigned char>(in[at + 1]) << 8));
}
inline std::uint32_t GetU32(std::string_view in, std::size_t at) {
  std::uint32_t v = 0;
  // Walking from the highest address down shifts in[at + 3] to the top, so bytes 04 03 02 01 read
  // back as 0x01020304.
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(in[at + i]);
  return v;
}
// Bytes FF FF FF FF read as -1.
inline std::int32_t GetI32(std::string_view in, std::size_t at) { return static_cast<std::int32_t>(GetU32(in, at)); }
inline std::int16_t GetI16(std::string_view in, std::size_t at) { return static_cast<std::int16_t>(GetU16(in, at)); }
inline float GetF32(std::string_view in, std::size_t at) {
  std::uint32_t bits = GetU32(in, at);
  float v;
  std::memcpy(&v, &bits, 4);
  return v;
}

inline std::uint64_t GetU64(std::string_view in, std::size_t at) {
  // The low 32 bits are read first, at `at`, matching PutU64, which writes the low word first.
  return static_cast<std::uint64_t>(GetU32(in, at)) | (static_cast<std::uint64_t>(GetU32(in, at + 4)) << 32);
}
inline void PutU64(std::string& out, std::uint64_t v) {
  PutU32(out, static_cast<std::uint32_t>(v));
  PutU32(out, static_cast<std::uint32_t>(v >> 32));
}
inline void PatchU16(std::string& out, std::size_t offset, std::uint16_t v) {
  // Like PatchU32, this writes in place and never grows `out`; offset + 1 must be inside it.
  out[offset] = static_cast<char>(v & 0xFF);
  out[offset + 1] = static_cast<char>(v >> 8);
}

// Big-endian.
inline void PutU16BE(std::string& out, std::uint16_t v) {
  // High byte first: 0x1234 is appended as 12 34.
  out += static_cast<char>(v >> 8);
  out += static_cast<char>(v & 0xFF);
}
inline void PutU32BE(std::string& out, std::uint32_t v) {
  for (int i = 3; i >= 0; --i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline void PatchU16BE(std::string& out, std::size_t offset, std::uint16_t v) {
  out[offset] = static_cast<char>(v >> 8);
  out[offset + 1] = static_cast<char>(v & 0xFF);
}
inline void PatchU32BE(std::string& out, std::size_t offset, std::uint32_t v) {
  // At i = 0 the top byte is taken, so the highest-order byte lands at `offset`.
  for (int i = 0; i < 4; ++i) out[offset + i] = static_cast<char>((v >> (8 * (3 - i))) & 0xFF);
}
inline std::uint16_t GetU16BE(std::string_view in, std::size_t at) {
  return static_cast<std::uint16_t>((static_cast<unsigned char>(in[at]) << 8) | static_cast<unsigned char>(in[at + 1]));
}
inline std::int16_t GetI16BE(std::string_view in, std::size_t at) { return static_cast<std::int16_t>(GetU16BE(in, at)); }
inline std::uint32_t GetU32BE(std::string_view in, std::size_t at) {
  std::uint32_t v = 0;
  // The first byte read ends up highest: 01 02 03 04 gives 0x01020304.
  for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(in[at + i]);
  return v;
}

}  // namespace rs
