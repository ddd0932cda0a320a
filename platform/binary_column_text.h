// Binary columns that reach the program as text, turned back into bytes.
//
// PostgreSQL hands bytea values to SOCI as text: "\x89504e47..." (hex, the default output) or
// "\211PNG..." with octal escapes (bytea_output = escape). ODBC drivers asked for characters
// write binary columns as hex digits ("89504E47..."), some wrapped as an SQL literal ("X'89...'").
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rs::db {

// The bytes a bytea text stands for; nullopt when the text is in neither form.
std::optional<std::string> DecodeByteaText(std::string_view text);

// The bytes of hex digits, plain or as X'...'; nullopt for anything else.
std::optional<std::string> DecodeHexBinaryText(std::string_view text);

}  // namespace rs::db
