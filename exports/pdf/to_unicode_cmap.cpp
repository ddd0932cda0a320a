/*
 * Collects the codes that have text, in ascending order as the std::map keeps them. It then writes
 * a fixed CMap header, bfchar blocks of at most kBlock entries each, and the closing operators.
 */
#include "exports/pdf/to_unicode_cmap.h"

#include <vector>

#include "exports/pdf/pdf_syntax.h"

namespace rs::pdf {
namespace {

constexpr std::size_t kBlock = 100;  // entries a bfchar block may hold

// Writes four hex digits from the low 16 bits: 0x41 gives "0041".
void AppendHex16(std::string& out, std::uint32_t value) {
  static const char kHex[] = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(value >> shift) & 15];
}

}  // namespace

std::string ToUnicodeCMap(const std::map<std::uint32_t, std::u16string>& text_of) {
  std::vector<std::pair<std::uint32_t, const std::u16string*>> entries;
  for (const auto& [code, text] : text_of)
    if (!text.empty() && code <= 0xFFFF) entries.emplace_back(code, &text);
  std::string out =
      "/CIDInit /ProcSet findresource begin\n"
      "12 dict begin\n"
      "begincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n"
      "/CMapType 2 def\n"
      "1 begincodespacerange\n"
      "<0000> <FFFF>\n"
      "endcodespacerange\n";
  // 250 entries give blocks of 100, 100 and 50, and no entries give no block at all.
  for (std::size_t first = 0; first < entries.size(); first += kBlock) {
    const std::size_t last = std::min(entries.size(), first + kBlock);
    AppendInteger(out, static_cast<std::int64_t>(last - first));
    out += " beginbfchar\n";
    for (std::size_t i = first; i < last; ++i) {
      out += '<';
      AppendHex16(out, entries[i].first);
      out += "> <";
      // Every UTF-16 unit adds four hex digits, so a ligature whose text is "fi" comes out as
      // <00660069>.
      for (char16_t unit : *entries[i].second) AppendHex16(out, unit);
      out += ">\n";
    }
    out += "endbfchar\n";
  }
  out +=
      "endcmap\n"
      "CMapName currentdict /CMap defineresource pop\n"
      "end\n"
      "end\n";
  return out;
}

}  // namespace rs::pdf
