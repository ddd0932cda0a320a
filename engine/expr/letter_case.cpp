#include "engine/expr/letter_case.h"

#include "engine/layout/utf8.h"
#include "platform/fonts/utf8.h"

namespace rs::engine {
namespace {

bool In(char32_t c, char32_t first, char32_t last) { return c >= first && c <= last; }

// Latin Extended-A pairs its letters: upper case on the even code point in most blocks, on the
// odd one in two blocks.
bool EvenIsUpperBlock(char32_t c) { return In(c, 0x100, 0x12F) || In(c, 0x132, 0x137) || In(c, 0x14A, 0x177); }
bool OddIsUpperBlock(char32_t c) { return In(c, 0x139, 0x148) || In(c, 0x179, 0x17E); }

// Cyrillic pairs beyond the basic alphabet: upper case on the even code point.
bool CyrillicPairBlock(char32_t c) { return In(c, 0x460, 0x481) || In(c, 0x48A, 0x4BF); }

// Latin Extended-B: runs of pairs (Pinyin and Romanian letters; upper case on the odd code point
// in the first run, on the even one in the others) and Latin Extended Additional (Vietnamese,
// Welsh), upper case on the even code point.
bool LatinBOddIsUpper(char32_t c) { return In(c, 0x1CD, 0x1DC); }
bool LatinEvenIsUpper(char32_t c) {
  return In(c, 0x1DE, 0x1EF) || In(c, 0x1F8, 0x21F) || In(c, 0x222, 0x233) || In(c, 0x246, 0x24F) ||
         In(c, 0x1E00, 0x1E95) || In(c, 0x1EA0, 0x1EFF);
}

// Single pairs of Latin Extended-B outside those runs (among them Vietnamese Ơ ơ and Ư ư).
struct CasePair {
  char32_t upper, lower;
};
constexpr CasePair kLatinBPairs[] = {
    {0x182, 0x183}, {0x184, 0x185}, {0x187, 0x188}, {0x18B, 0x18C}, {0x191, 0x192}, {0x198, 0x199},
    {0x1A0, 0x1A1}, {0x1A2, 0x1A3}, {0x1A4, 0x1A5}, {0x1A7, 0x1A8}, {0x1AC, 0x1AD}, {0x1AF, 0x1B0},
    {0x1B3, 0x1B4}, {0x1B5, 0x1B6}, {0x1B8, 0x1B9}, {0x1BC, 0x1BD}, {0x1F4, 0x1F5}, {0x243, 0x180},
    {0x23B, 0x23C}, {0x241, 0x242},
};

// The digraphs DŽ Dž dž, LJ Lj lj, NJ Nj nj, DZ Dz dz: upper, title and lower case in a row.
char32_t DigraphBase(char32_t c) {
  if (In(c, 0x1C4, 0x1CC)) return 0x1C4 + (c - 0x1C4) / 3 * 3;
  if (In(c, 0x1F1, 0x1F3)) return 0x1F1;
  return 0;
}


std::string MapText(std::string_view text, char32_t (*map)(char32_t)) {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t start = pos;
    const char32_t c = NextCodePoint(text, pos);
    const char32_t mapped = map(c);
    // Malformed bytes come back as U+FFFD: those, and letters without case, are copied as they were.
    if (mapped == c) out.append(text.data() + start, pos - start);
    else AppendUtf8(out, mapped);
  }
  return out;
}

}  // namespace

char32_t UpperCaseOf(char32_t c) {
  if (In(c, 'a', 'z')) return c - 0x20;
  if (c < 0x80) return c;
  if (In(c, 0xE0, 0xFE) && c != 0xF7) return c - 0x20;
  if (c == 0xFF) return 0x178;
  if (c == 0x131) return 'I';
  if (c == 0x17F) return 'S';
  if (EvenIsUpperBlock(c) && (c & 1)) return c - 1;
  if (OddIsUpperBlock(c) && !(c & 1)) return c - 1;
  if (In(c, 0x3B1, 0x3CB)) return c == 0x3C2 ? 0x3A3 : c - 0x20;  // final sigma is a sigma
  if (c == 0x3AC) return 0x386;
  if (In(c, 0x3AD, 0x3AF)) return c - 0x25;
  if (c == 0x3CC) return 0x38C;
  if (In(c, 0x3CD, 0x3CE)) return c - 0x3F;
  if (In(c, 0x430, 0x44F)) return c - 0x20;
  if (In(c, 0x450, 0x45F)) return c - 0x50;
  if (CyrillicPairBlock(c) && (c & 1)) return c - 1;
  if (LatinBOddIsUpper(c) && !(c & 1)) return c - 1;
  if (LatinEvenIsUpper(c) && (c & 1)) return c - 1;
  for (const CasePair& p : kLatinBPairs)
    if (c == p.lower) return p.upper;
  if (const char32_t base = DigraphBase(c)) return base;
  if (In(c, 0xFF41, 0xFF5A)) return c - 0x20;  // full-width Latin
  return c;
}

char32_t LowerCaseOf(char32_t c) {
  if (In(c, 'A', 'Z')) return c + 0x20;
  if (c < 0x80) return c;
  if (In(c, 0xC0, 0xDE) && c != 0xD7) return c + 0x20;
  if (c == 0x178) return 0xFF;
  if (c == 0x130) return 'i';
  if (EvenIsUpperBlock(c) && !(c & 1)) return c + 1;
  if (OddIsUpperBlock(c) && (c & 1)) return c + 1;
  if (In(c, 0x391, 0x3AB) && c != 0x3A2) return c + 0x20;
  if (c == 0x386) return 0x3AC;
  if (In(c, 0x388, 0x38A)) return c + 0x25;
  if (c == 0x38C) return 0x3CC;
  if (In(c, 0x38E, 0x38F)) return c + 0x3F;
  if (In(c, 0x410, 0x42F)) return c + 0x20;
  if (In(c, 0x400, 0x40F)) return c + 0x50;
  if (CyrillicPairBlock(c) && !(c & 1)) return c + 1;
  if (LatinBOddIsUpper(c) && (c & 1)) return c + 1;
  if (c == 0x1E9E) return 0xDF;  // capital sharp s
  if (LatinEvenIsUpper(c) && !(c & 1)) return c + 1;
  for (const CasePair& p : kLatinBPairs)
    if (c == p.upper) return p.lower;
  if (const char32_t base = DigraphBase(c)) return base + 2;
  if (In(c, 0xFF21, 0xFF3A)) return c + 0x20;  // full-width Latin
  return c;
}

std::string UpperCaseText(std::string_view text) { return MapText(text, UpperCaseOf); }
std::string LowerCaseText(std::string_view text) { return MapText(text, LowerCaseOf); }

}  // namespace rs::engine
