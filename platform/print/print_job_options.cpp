#include "platform/print/print_job_options.h"

#include <charconv>

namespace rs {
namespace {

// A page number of the selection: digits only, from 1 up, at most six of them (no report has a
// million pages, and the bound keeps the conversion inside an int).
std::optional<int> PageNumber(std::string_view text) {
  if (text.empty() || text.size() > 6) return std::nullopt;
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 1) return std::nullopt;
  return value;
}

}  // namespace

JobOptionList CupsJobOptions(const PrintJobOptions& options) {
  JobOptionList list;
  if (!options.page_ranges.empty()) list.emplace_back("page-ranges", options.page_ranges);
  list.emplace_back("copies", std::to_string(options.copies));
  list.emplace_back("collate", options.collate ? "true" : "false");
  if (options.reverse) list.emplace_back("outputorder", "reverse");
  return list;
}

std::optional<std::string> NormalizePageRanges(std::string_view text) {
  std::string compact;
  for (char c : text)
    if (c != ' ' && c != '\t') compact += c;
  if (compact.empty()) return std::string();
  const std::string_view all = compact;
  std::string normalized;
  for (size_t start = 0;;) {
    const size_t comma = all.find(',', start);
    const std::string_view item = all.substr(start, comma == std::string_view::npos ? comma : comma - start);
    const size_t dash = item.find('-');
    const std::optional<int> first = PageNumber(item.substr(0, dash));
    if (!first) return std::nullopt;  // also an empty item: "1,,2", ",1", "1,"
    if (!normalized.empty()) normalized += ',';
    normalized += std::to_string(*first);
    if (dash != std::string_view::npos) {
      const std::optional<int> last = PageNumber(item.substr(dash + 1));
      if (!last || *last < *first) return std::nullopt;
      normalized += '-' + std::to_string(*last);
    }
    if (comma == std::string_view::npos) return normalized;
    start = comma + 1;
  }
}

}  // namespace rs
