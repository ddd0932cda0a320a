// Page lists as users write them: "1,3,5-7" (1-based, ranges inclusive, "5-" to the last page,
// "-3" from the first). Blanks are ignored; parts that are not numbers, and pages past the end,
// are left out.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace rs::engine {

// The 0-based indexes of the listed pages of a report of `page_count` pages, ascending and
// without repeats; every page when the text is empty or blank.
std::vector<size_t> ParsePageRange(std::string_view text, size_t page_count);

}  // namespace rs::engine
