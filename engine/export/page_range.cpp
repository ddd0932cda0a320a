#include "engine/export/page_range.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "engine/report_error.h"

namespace rs::engine {
namespace {

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

[[noreturn]] void Refuse(std::string_view text, std::string_view part, const std::string& why) {
  throw ReportError("page range \"" + std::string(text) + "\": \"" + std::string(part) + "\" " + why);
}

// A page number of 1 or more; an empty text stands for the given default.
size_t PageNumber(std::string_view text, std::string_view part, std::string_view number, size_t empty_means) {
  number = Trimmed(number);
  if (number.empty()) return empty_means;
  size_t value = 0;
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (ec == std::errc::result_out_of_range) return SIZE_MAX;  // past any last page
  if (ec != std::errc() || end != number.data() + number.size()) Refuse(text, part, "is not a page number");
  if (value == 0) Refuse(text, part, "names page 0; pages count from 1");
  return value;
}

}  // namespace

std::vector<size_t> ParsePageRange(std::string_view text, size_t page_count) {
  std::vector<size_t> pages;
  if (Trimmed(text).empty()) {
    for (size_t i = 0; i < page_count; ++i) pages.push_back(i);
    return pages;
  }
  size_t start = 0;
  while (start <= text.size()) {
    const size_t comma = std::min(text.find(',', start), text.size());
    const std::string_view part = Trimmed(text.substr(start, comma - start));
    if (part.empty()) Refuse(text, part, "is empty: write page numbers between the commas");
    const size_t dash = part.find('-');
    size_t first, last;
    if (dash == std::string_view::npos) {
      first = last = PageNumber(text, part, part, 0);
    } else {
      if (dash == 0 && part.size() == 1) Refuse(text, part, "is not a page number");
      first = PageNumber(text, part, part.substr(0, dash), 1);
      last = PageNumber(text, part, part.substr(dash + 1), SIZE_MAX);
      if (first > last) Refuse(text, part, "runs backwards");
    }
    for (size_t p = first; p <= std::min(last, page_count); ++p) pages.push_back(p - 1);
    start = comma + 1;
  }
  std::sort(pages.begin(), pages.end());
  pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
  return pages;
}

}  // namespace rs::engine
