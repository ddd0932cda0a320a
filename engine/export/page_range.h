// Which pages an export covers: a list of 1-based page numbers and ranges, "1,3,5-7", as users
// type it in a print or export dialog.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace rs::engine {

// The 0-based indexes of the pages the list names, ascending, each once. An empty (or blank)
// list means every page. "5-" runs to the last page, "-3" from the first; numbers past the last
// page are left out, so "1-999" is every page. Raises ReportError naming the list and the part
// that is wrong: not a number, page 0, a range that runs backwards, an empty part.
std::vector<size_t> ParsePageRange(std::string_view text, size_t page_count);

}  // namespace rs::engine
