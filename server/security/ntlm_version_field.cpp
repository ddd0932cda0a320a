/*
 * Inserts the optional 8-byte version field into NTLM negotiate and authenticate messages that
 * were sent without it. MessageType reads the type after the signature. LacksVersion reads the six
 * field descriptors of an authenticate message to see whether its payload begins at byte 64.
 * NtlmWithVersionField builds the padded copy and shifts the offset of each non-empty field.
 */
#include "server/security/ntlm_version_field.h"

#include <algorithm>
#include <cstdint>

namespace rs {
namespace {

constexpr std::string_view kSignature("NTLMSSP\0", 8);
constexpr size_t kNegotiateSize = 32;   // fixed part of a negotiate message
constexpr size_t kAuthenticateFixed = 64;
constexpr size_t kFirstField = 12;
constexpr size_t kFieldCount = 6;
constexpr size_t kVersionSize = 8;

uint32_t ReadU32(std::string_view bytes, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
}

uint16_t ReadU16(std::string_view bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8);
}

void WriteU32(std::string& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

uint32_t MessageType(std::string_view message) {
  // A message shorter than 12 bytes, or one without the signature, gives type 0, which matches
  // neither case below.
  return message.size() >= 12 && message.substr(0, 8) == kSignature ? ReadU32(message, 8) : 0;
}

// True when every non-empty payload field starts right after the fixed part or later and the
// first of them right at 64: the client left the version field out.
bool LacksVersion(std::string_view message) {
  uint32_t first = UINT32_MAX;
  for (size_t i = 0; i < kFieldCount; ++i) {
    const size_t at = kFirstField + 8 * i;
    // An empty field's offset points at nothing, so it neither disqualifies the message nor sets
    // the first offset.
    if (ReadU16(message, at) == 0) continue;
    const uint32_t offset = ReadU32(message, at + 4);
    if (offset < kAuthenticateFixed) return false;
    first = std::min(first, offset);
  }
  return first == kAuthenticateFixed;
}

}  // namespace

std::string NtlmWithVersionField(std::string_view message) {
  const uint32_t type = MessageType(message);
  // Only a negotiate message of exactly 32 bytes is padded; the result is 40 bytes, ending in 8
  // zero bytes.
  if (type == 1 && message.size() == kNegotiateSize) {
    std::string padded(message);
    padded.append(kVersionSize, '\0');
    return padded;
  }
  // The size check also keeps LacksVersion's reads, which end at byte 60, inside the message.
  if (type != 3 || message.size() <= kAuthenticateFixed || !LacksVersion(message)) return {};
  std::string padded(message.substr(0, kAuthenticateFixed));
  padded.append(kVersionSize, '\0');
  padded.append(message.substr(kAuthenticateFixed));
  for (size_t i = 0; i < kFieldCount; ++i) {
    const size_t at = kFirstField + 8 * i + 4;
    // at is field i's offset word: for the user field (i 3) that is 12 + 24 + 4 = 40. A user name
    // at offset 64 moves to 72, past the inserted bytes.
    if (ReadU16(message, at - 4) != 0) WriteU32(padded, at, ReadU32(message, at) + kVersionSize);
  }
  return padded;
}

}  // namespace rs
