// Text in Windows code pages, for the file formats and clients that want bytes in the ANSI or OEM
// code page instead of UTF-8. Conversions go through iconv (glibc's "CP<number>" converters).
//
// Unmappable characters: a character the code page cannot hold becomes one replacement byte ('?'
// unless given), whatever its length in UTF-8; there is no "best fit" approximation, so the output
// does not depend on the machine's locale. Malformed UTF-8 becomes one replacement per bad byte.
// The other way, a byte (or byte pair) the code page leaves undefined becomes U+FFFD.
//
// Thread-safe: each thread keeps its own converters.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace rs {

// A code page iconv does not know (or 0 and negative numbers).
class CodePageError : public std::runtime_error {
 public:
  explicit CodePageError(int code_page);
};

constexpr int kDefaultAnsiCodePage = 1252;
constexpr int kDefaultOemCodePage = 437;

// The code pages "ANSI" and "OEM" stand for; the host may change them at start-up (raises
// CodePageError for a code page that cannot be converted; the old one then stays).
int AnsiCodePage();
int OemCodePage();
void SetAnsiCodePage(int code_page);
void SetOemCodePage(int code_page);

bool IsCodePageAvailable(int code_page);

// UTF-8 → bytes of the code page. Raises CodePageError for an unknown code page.
std::string Utf8ToCodePage(std::string_view utf8, int code_page, char replacement = '?');
// Bytes of the code page → UTF-8. Raises CodePageError for an unknown code page.
std::string CodePageToUtf8(std::string_view bytes, int code_page);

inline std::string Utf8ToAnsi(std::string_view utf8) { return Utf8ToCodePage(utf8, AnsiCodePage()); }
inline std::string Utf8ToOem(std::string_view utf8) { return Utf8ToCodePage(utf8, OemCodePage()); }
inline std::string AnsiToUtf8(std::string_view bytes) { return CodePageToUtf8(bytes, AnsiCodePage()); }
inline std::string OemToUtf8(std::string_view bytes) { return CodePageToUtf8(bytes, OemCodePage()); }

}  // namespace rs
