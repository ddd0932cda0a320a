// NTLM messages may leave out their version field (8 bytes after the fixed part, for debugging
// only), and some clients do (curl). The NTLM mechanism the server uses refuses such messages as
// too short, so they are handed to it with an empty version field put in: the negotiate message
// gets it appended; the authenticate message gets it after its 64-byte fixed part, with the
// offsets of its six payload fields moved by 8. The fields are not covered by a message integrity
// code in such a message (the code would sit after the version field, which the client left out).
//
// Layout of the authenticate message (little-endian):
//   0 signature "NTLMSSP\0" | 8 type 3 | 12 LM response | 20 NT response | 28 domain | 36 user
//   | 44 workstation | 52 session key (each field: length u16, max length u16, offset u32)
//   | 60 flags | 64 version (optional) | payload
#pragma once

#include <string>
#include <string_view>

namespace rs {

// The message with an empty version field when it lacks one, else empty (use the message as is).
std::string NtlmWithVersionField(std::string_view message);

}  // namespace rs
