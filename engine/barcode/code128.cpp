/*
 * Turns ASCII text into Code 128 symbol values and then into modules. Code128Symbols chooses a
 * start set from the opening characters and walks the text. It switches between sets A, B and C as
 * digit runs and control characters demand, then appends the weighted modulo-103 check value and
 * the stop symbol. EncodeCode128 maps each value through kPatterns into alternating dark and light
 * runs, starting dark.
 */
#include "engine/barcode/code128.h"

#include <cctype>

#include "engine/barcode/barcode_error.h"

namespace rs::engine {
namespace {

// Bar and space widths of symbol values 0..105 and of the stop pattern (106), ISO/IEC 15417.
constexpr const char* kPatterns[107] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232", "2331112"};

enum CodeSet { kSetA, kSetB, kSetC };
// Both tables are indexed by CodeSet, so the enum order A, B, C must stay in step with them.
constexpr int kStart[] = {103, 104, 105};
constexpr int kSwitchTo[] = {101, 100, 99};  // CODE A, CODE B, CODE C
constexpr int kStop = 106;

size_t DigitRun(std::string_view text, size_t pos) {
  size_t end = pos;
  while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
  return end - pos;
}

// Set A or B for the character at pos: A only for control characters.
CodeSet LetterSet(char c) { return static_cast<unsigned char>(c) < 32 ? kSetA : kSetB; }

// 'A' (65) gives 33 in either set; a tab (9) gives 73 in set A.
int ValueIn(CodeSet set, char c) {
  const int code = static_cast<unsigned char>(c);
  if (set == kSetA) return code < 32 ? code + 64 : code - 32;
  return code - 32;
}

}  // namespace

std::vector<int> Code128Symbols(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) > 127) throw BarcodeError("Code 128 carries ASCII characters only");
  std::vector<int> symbols;
  auto want_c = [&](size_t pos, bool at_start) {
    const size_t run = DigitRun(text, pos);
    // At the start or the end of the text a run of four pays off; in the middle it takes six.
    const bool to_end = pos + run == text.size();
    // A two-digit text also starts in set C, e.g. "12" gives 105, 12, check 14, stop 106.
    return run >= ((at_start || to_end) ? 4 : 6) || (at_start && run == 2 && text.size() == 2);
  };
  // Empty text starts in set B and yields start 104, check 1 (104 % 103) and stop.
  CodeSet set = want_c(0, true) ? kSetC : (text.empty() ? kSetB : LetterSet(text[0]));
  symbols.push_back(kStart[set]);
  size_t pos = 0;
  while (pos < text.size()) {
    if (set != kSetC && want_c(pos, false)) {
      // An odd run keeps its first digit in the current set.
      if (DigitRun(text, pos) % 2 == 1) symbols.push_back(ValueIn(set, text[pos++]));
      set = kSetC;
      symbols.push_back(kSwitchTo[kSetC]);
      continue;
    }
    if (set == kSetC) {
      if (DigitRun(text, pos) >= 2) {
        symbols.push_back((text[pos] - '0') * 10 + (text[pos + 1] - '0'));
        pos += 2;
        continue;
      }
      set = LetterSet(text[pos]);
      symbols.push_back(kSwitchTo[set]);
      continue;
    }
    const CodeSet needed = LetterSet(text[pos]);
    // Set A also holds printable characters below 96, so these need no switch back to B after a
    // control character.
    const bool fits = needed == set || (set == kSetA && static_cast<unsigned char>(text[pos]) < 96);
    if (!fits) {
      set = needed;
      symbols.push_back(kSwitchTo[set]);
    }
    symbols.push_back(ValueIn(set, text[pos++]));
  }
  int check = symbols[0];
  // Each value after the start is weighted by its position; the start counts once.
  for (size_t i = 1; i < symbols.size(); ++i) check += static_cast<int>(i) * symbols[i];
  symbols.push_back(check % 103);
  symbols.push_back(kStop);
  return symbols;
}

std::vector<bool> EncodeCode128(std::string_view text) {
  std::vector<bool> modules;
  for (int symbol : Code128Symbols(text)) {
    bool dark = true;
    for (const char* w = kPatterns[symbol]; *w; ++w, dark = !dark) modules.insert(modules.end(), *w - '0', dark);
  }
  return modules;
}

}  // namespace rs::engine
