// What a report asks of a font: a family name as written in the template, a size, a style and a
// Windows character set. Plain value; copy freely.
#pragma once

#include <cstdint>
#include <string>

namespace rs {

// Windows character-set numbers (LOGFONT lfCharSet) that change which font suits a text.
enum : std::uint8_t {
  kAnsiCharset = 0,
  kDefaultCharset = 1,
  kSymbolCharset = 2,
  kShiftJisCharset = 128,
  kHangulCharset = 129,
  kGb2312Charset = 134,
  kChineseBig5Charset = 136,
  kGreekCharset = 161,
  kTurkishCharset = 162,
  kVietnameseCharset = 163,
  kHebrewCharset = 177,
  kArabicCharset = 178,
  kBalticCharset = 186,
  kRussianCharset = 204,
  kThaiCharset = 222,
  kEastEuropeCharset = 238,
};

struct FontRequest {
  std::string family = "Arial";
  double size_points = 10;  // a matching hint only: every installed font is scalable
  bool bold = false;
  bool italic = false;
  std::uint8_t charset = kDefaultCharset;

  // Text that identifies the request in caches.
  std::string Key() const;
};

// The fontconfig language tag ("zh-tw") that a Windows character set stands for; empty when none.
const char* LanguageOfCharset(std::uint8_t charset);

}  // namespace rs
