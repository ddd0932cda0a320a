// The ToUnicode map of a composite font (ISO 32000-1, 9.10.3): which text each two-byte glyph
// code stands for, so that readers can extract, search and copy the text. A CMap program in the
// syntax of Adobe Technical Note 5411, with bfchar entries in blocks of at most 100.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace rs::pdf {

// `text_of`: glyph code -> the text it stands for as UTF-16 code units (a ligature stands for
// several characters); codes with empty text are left out.
std::string ToUnicodeCMap(const std::map<std::uint32_t, std::u16string>& text_of);

}  // namespace rs::pdf
