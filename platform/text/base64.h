// Base64 (RFC 4648: the standard alphabet, "=" padding) for binary values in text: embedded
// pictures in templates and pages, Basic credentials of HTTP requests.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rs {

std::string Base64Encode(std::string_view bytes);

// For data the system keeps (template properties): white space is skipped and padding may be
// left out; nullopt for any other character outside the alphabet, for data after padding, for
// more than two padding characters and for a last group of one character (which holds no byte).
std::optional<std::string> Base64Decode(std::string_view text);

// For credentials a client sends: never fails. Trailing "=" are dropped, every other character
// outside the alphabet (white space and "=" inside the text included) counts as "A" (six zero
// bits), and bits that make no whole byte are dropped. Clients that write Base64 their own way
// still reach the password check, which then decides.
std::string Base64DecodeForgiving(std::string_view text);

// For tokens handed on to a security package: only the one canonical text of the bytes is
// taken (the standard alphabet, length a multiple of four, "=" only as the last one or two
// characters, no unused bits set); nullopt for anything else, so a malformed token never
// reaches the package. The empty text is the empty token.
std::optional<std::string> Base64DecodeCanonical(std::string_view text);

}  // namespace rs
