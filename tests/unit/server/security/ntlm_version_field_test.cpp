#include "server/security/ntlm_version_field.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace rs {
namespace {

void PutU16(std::string& m, size_t at, uint16_t v) {
  m[at] = static_cast<char>(v);
  m[at + 1] = static_cast<char>(v >> 8);
}
void PutU32(std::string& m, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) m[at + i] = static_cast<char>(v >> (8 * i));
}
uint32_t GetU32(const std::string& m, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(m[at + i]);
  return v;
}

// An authenticate message with the payload fields in this order: LM, NT, domain, user,
// workstation, session key; header_size 64 leaves the version field out, 72 has it.
std::string Authenticate(size_t header_size, const std::string (&fields)[6]) {
  std::string m(header_size, '\0');
  m.replace(0, 12, std::string("NTLMSSP\0\3\0\0\0", 12));
  uint32_t offset = static_cast<uint32_t>(header_size);
  for (int i = 0; i < 6; ++i) {
    PutU16(m, 12 + 8 * i, static_cast<uint16_t>(fields[i].size()));
    PutU16(m, 14 + 8 * i, static_cast<uint16_t>(fields[i].size()));
    PutU32(m, 16 + 8 * i, fields[i].empty() ? 0 : offset);
    m += fields[i];
    offset += static_cast<uint32_t>(fields[i].size());
  }
  return m;
}

std::string Field(const std::string& m, int i) {
  const size_t length = static_cast<unsigned char>(m[12 + 8 * i]) | static_cast<unsigned char>(m[13 + 8 * i]) << 8;
  return length ? m.substr(GetU32(m, 16 + 8 * i), length) : std::string();
}

const std::string kFields[6] = {std::string(24, 'L'), std::string(40, 'N'), "", "kuser", "HOST", ""};

TEST(NtlmVersionField, AuthenticateWithoutVersionGetsOneAndKeepsItsFields) {
  const std::string message = Authenticate(64, kFields);
  const std::string padded = NtlmWithVersionField(message);
  ASSERT_EQ(padded.size(), message.size() + 8);
  EXPECT_EQ(padded.substr(0, 64).substr(60), message.substr(60, 4));  // flags unchanged
  EXPECT_EQ(padded.substr(64, 8), std::string(8, '\0'));
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Field(padded, i), kFields[i]) << i;
  // Empty fields keep their offset (0); only the ones with bytes move.
  EXPECT_EQ(GetU32(padded, 16 + 8 * 2), 0u);
}

TEST(NtlmVersionField, LeavesOtherMessagesAlone) {
  std::string negotiate(32, '\0');
  negotiate.replace(0, 12, std::string("NTLMSSP\0\1\0\0\0", 12));
  std::string with_payload = negotiate + "DOMAIN";
  std::string crossing = Authenticate(64, kFields);
  PutU32(crossing, 16, 60);  // a field starting inside the fixed part: not ours to interpret
  const std::string unchanged[] = {
      Authenticate(72, kFields),                     // has its version field
      with_payload,                                  // negotiate message with payload
      crossing,
      std::string("NTLMSSP\0\2\0\0\0", 12) + std::string(60, '\0'),  // challenge
      "\x60\x82\x01\x00 a framed token",
      "",
      std::string("NTLMSSP\0\3\0\0\0", 12),          // shorter than the fixed part
  };
  for (const std::string& m : unchanged) EXPECT_EQ(NtlmWithVersionField(m), "") << m.size();
  EXPECT_EQ(NtlmWithVersionField(negotiate), negotiate + std::string(8, '\0'));
}

}  // namespace
}  // namespace rs
