#include "engine/layout/rtf_plain_text.h"

#include <cctype>
#include <cstdlib>
#include <vector>

#include "platform/fonts/utf8.h"

namespace rs::engine {
namespace {


// Windows-1252 bytes 0x80..0x9F; the rest of the code page is Latin-1.
char32_t FromCp1252(unsigned char b) {
  // Indexed by b - 0x80, one entry for each of the 32 bytes where the code page differs from
  // Latin-1.
  static constexpr char32_t kHigh[32] = {
      0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
  // Bytes below 0x80 and from 0xA0 up become the code point with the same value.
  return b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : b;
}

// Destinations whose whole group carries no body text; matching is exact, so only these whole
// words mark a group as skipped.
bool IsSkippedDestination(std::string_view word) {
  static constexpr std::string_view kSkipped[] = {"fonttbl", "colortbl", "stylesheet", "info",   "pict",
                                                  "object",  "header",   "footer",     "listtable",
                                                  "listoverridetable", "generator", "themedata"};
  for (std::string_view s : kSkipped)
    if (s == word) return true;
  return false;
}

struct Group {
  bool skip = false;
  int unicode_skip = 1;  // \ucN: bytes that follow a \uN as its fallback
};

class Reader {
 public:
  explicit Reader(std::string_view rtf) : rtf_(rtf) {}

  std::string Run() {
    // The root group is never popped, so groups_.back() stays valid even when the input has more
    // '}' than '{'.
    groups_.push_back({});
    while (pos_ < rtf_.size()) {
      const char c = rtf_[pos_++];
      if (c == '{') {
        groups_.push_back(groups_.back());
      } else if (c == '}') {
        if (groups_.size() > 1) groups_.pop_back();
      } else if (c == '\\') {
        ControlWord();
      } else if (c != '\r' && c != '\n') {
        // Raw CR and LF are ignored, because in RTF only control words such as \par end a line.
        Put(static_cast<unsigned char>(c));
      }
    }
    while (!out_.empty() && out_.back() == '\n') out_.pop_back();
    return out_;
  }

 private:
  // Called just after a backslash. A non-letter makes it a control symbol; letters make a control
  // word with an optional signed numeric parameter. A backslash at the very end is ignored.
  void ControlWord() {
    if (pos_ >= rtf_.size()) return;
    const char c = rtf_[pos_];
    if (!std::isalpha(static_cast<unsigned char>(c))) {
      ++pos_;
      // \'hh takes exactly the next two characters as hex; with fewer left, the symbol emits
      // nothing.
      if (c == '\'' && pos_ + 2 <= rtf_.size()) {
        const std::string hex(rtf_.substr(pos_, 2));
        pos_ += 2;
        Put(static_cast<unsigned char>(std::strtol(hex.c_str(), nullptr, 16)));
      } else if (c == '*') {
        // \* marks the current group as an ignorable destination, so everything up to its '}' is
        // dropped.
        groups_.back().skip = true;
      } else if (c == '~') {
        // \~ is a non-breaking space.
        PutChar(0xA0);
      } else if (c == '\\' || c == '{' || c == '}') {
        Put(static_cast<unsigned char>(c));
      }
      // Control symbols not handled above emit nothing.
      return;
    }
    const size_t start = pos_;
    while (pos_ < rtf_.size() && std::isalpha(static_cast<unsigned char>(rtf_[pos_]))) ++pos_;
    const std::string_view word = rtf_.substr(start, pos_ - start);
    bool has_number = false;
    long number = 0;
    const size_t digits = pos_;
    if (pos_ < rtf_.size() && (rtf_[pos_] == '-' || std::isdigit(static_cast<unsigned char>(rtf_[pos_])))) {
      ++pos_;
      while (pos_ < rtf_.size() && std::isdigit(static_cast<unsigned char>(rtf_[pos_]))) ++pos_;
      number = std::strtol(std::string(rtf_.substr(digits, pos_ - digits)).c_str(), nullptr, 10);
      has_number = true;
    }
    if (pos_ < rtf_.size() && rtf_[pos_] == ' ') ++pos_;  // the delimiter belongs to the word
    Apply(word, has_number, number);
  }

  void Apply(std::string_view word, bool has_number, long number) {
    if (IsSkippedDestination(word)) groups_.back().skip = true;
    else if (word == "par" || word == "line" || word == "sect" || word == "page") PutChar('\n');
    else if (word == "tab") PutChar('\t');
    else if (word == "emdash") PutChar(0x2014);
    else if (word == "endash") PutChar(0x2013);
    else if (word == "bullet") PutChar(0x2022);
    else if (word == "lquote") PutChar(0x2018);
    else if (word == "rquote") PutChar(0x2019);
    else if (word == "ldblquote") PutChar(0x201C);
    else if (word == "rdblquote") PutChar(0x201D);
    else if (word == "uc" && has_number) groups_.back().unicode_skip = static_cast<int>(number);
    else if (word == "u" && has_number) Unicode(number);
  }

  void Unicode(long number) {
    const auto unit = static_cast<char32_t>(number < 0 ? number + 65536 : number);
    // A high surrogate is held until its low half arrives.
    if (unit >= 0xD800 && unit < 0xDC00) {
      high_surrogate_ = unit;
    } else if (unit >= 0xDC00 && unit < 0xE000) {
      // Pairs combine, e.g. 0xD83D then 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A
      // low surrogate with no held high half emits nothing.
      if (high_surrogate_) PutChar(0x10000 + ((high_surrogate_ - 0xD800) << 10) + (unit - 0xDC00));
      high_surrogate_ = 0;
    } else {
      PutChar(unit);
    }
    // Skip the fallback: that many characters, a \'hh counting as one.
    for (int i = 0; i < groups_.back().unicode_skip && pos_ < rtf_.size(); ++i) {
      // The skip stops at a brace or at another control word, so a fallback shorter than the count
      // does not swallow the following text.
      if (rtf_[pos_] == '\\' && pos_ + 1 < rtf_.size() && rtf_[pos_ + 1] == '\'') pos_ += 4;
      else if (rtf_[pos_] == '{' || rtf_[pos_] == '}' || rtf_[pos_] == '\\') break;
      else ++pos_;
    }
  }

  void Put(unsigned char byte) { PutChar(FromCp1252(byte)); }
  void PutChar(char32_t c) {
    // All output passes through here, so skipped groups add nothing to out_.
    if (!groups_.back().skip) AppendUtf8(out_, c);
  }

  std::string_view rtf_;
  size_t pos_ = 0;
  std::vector<Group> groups_;
  char32_t high_surrogate_ = 0;
  std::string out_;
};

}  // namespace

std::string RtfToPlainText(std::string_view rtf) {
  // Only input starting with "{\rtf" at position 0 is parsed.
  if (rtf.rfind("{\\rtf", 0) != 0) return std::string(rtf);
  return Reader(rtf).Run();
}

}  // namespace rs::engine
