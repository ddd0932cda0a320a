/*
 * Strips blanks from the text, marks chosen pages in a flag vector part by part, then reads off
 * the marked indexes, so the result comes out sorted without repeats.
 */
#include "engine/export/page_range.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>

namespace rs::engine {
namespace {

std::optional<size_t> Number(std::string_view s) {
  // Only a string made entirely of digits parses; signs or trailing characters fail.
  if (s.empty()) return std::nullopt;
  size_t value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

}  // namespace

std::vector<size_t> ParsePageRange(std::string_view text, size_t page_count) {
  std::string compact;
  for (char c : text)
    if (c != ' ' && c != '\t') compact += c;
  std::vector<bool> chosen(page_count, false);
  // Only text that is empty after stripping means all pages; text with no valid part selects none.
  if (compact.empty()) chosen.assign(page_count, true);
  std::string_view rest = compact;
  while (!rest.empty()) {
    const size_t comma = rest.find(',');
    const std::string_view part = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    const size_t dash = part.find('-');
    std::optional<size_t> first, last;
    if (dash == std::string_view::npos) {
      first = last = Number(part);
    } else {
      // A missing bound is filled in: "-3" starts at 1 and "5-" ends at page_count.
      first = dash == 0 ? std::optional<size_t>(1) : Number(part.substr(0, dash));
      last = dash + 1 == part.size() ? std::optional<size_t>(page_count) : Number(part.substr(dash + 1));
    }
    // A bad number or page 0 drops the part; a reversed range such as "7-5" marks nothing.
    if (!first || !last || *first == 0) continue;
    // The upper bound is clamped: "5-7" on 6 pages marks indexes 4 and 5.
    for (size_t page = *first; page <= std::min(*last, page_count); ++page) chosen[page - 1] = true;
  }
  std::vector<size_t> pages;
  for (size_t i = 0; i < page_count; ++i)
    if (chosen[i]) pages.push_back(i);
  return pages;
}

}  // namespace rs::engine
