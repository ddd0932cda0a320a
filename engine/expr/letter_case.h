// UpperCase and LowerCase of report texts: one letter for one letter, for the scripts whose
// letters have case in business data: Latin (ASCII, Latin-1, Latin Extended-A), Greek and
// Cyrillic. Everything else (digits, CJK, letters of other scripts, bytes that are not UTF-8)
// is kept as it is. "ß" stays "ß": the full upper case "SS" would change the length.
#pragma once

#include <string>
#include <string_view>

namespace rs::engine {

char32_t UpperCaseOf(char32_t c);
char32_t LowerCaseOf(char32_t c);

std::string UpperCaseText(std::string_view text);
std::string LowerCaseText(std::string_view text);

}  // namespace rs::engine
