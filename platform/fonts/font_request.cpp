/*
 * Builds cache keys for font requests and maps Windows character sets to fontconfig language tags.
 */
#include "platform/fonts/font_request.h"

#include <cmath>

namespace rs {

std::string FontRequest::Key() const {
  std::string key = family;
  key += '|';
  // The size is kept in rounded tenths, so 10.04 and 10.0 share "100" while 10.06 gives "101". A
  // full key looks like "Arial|100|b-|1".
  key += std::to_string(static_cast<int>(std::lround(size_points * 10)));
  key += bold ? "|b" : "|-";
  key += italic ? "i|" : "-|";
  key += std::to_string(charset);
  return key;
}

const char* LanguageOfCharset(std::uint8_t charset) {
  switch (charset) {
    case kShiftJisCharset: return "ja";
    case kHangulCharset: return "ko";
    case kGb2312Charset: return "zh-cn";
    case kChineseBig5Charset: return "zh-tw";
    case kGreekCharset: return "el";
    case kTurkishCharset: return "tr";
    case kVietnameseCharset: return "vi";
    case kHebrewCharset: return "he";
    case kArabicCharset: return "ar";
    case kBalticCharset: return "lt";
    case kRussianCharset: return "ru";
    case kThaiCharset: return "th";
    // Character sets with no listed tag, ANSI and symbol among them, give an empty string.
    case kEastEuropeCharset: return "pl";
    default: return "";
  }
}

}  // namespace rs
