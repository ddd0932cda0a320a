// The print job options as the print service (CUPS, IPP attribute names) takes them, and the page
// selection a print request may carry.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/print/print_destinations.h"

namespace rs {

using JobOptionList = std::vector<std::pair<std::string, std::string>>;

// page-ranges (only when pages are chosen), copies, collate ("true"/"false") and, for the last
// page first, outputorder=reverse.
JobOptionList CupsJobOptions(const PrintJobOptions& options);

// Page numbers and ranges such as "1, 3, 5-7" in the form the print service takes ("1,3,5-7"):
// blanks dropped, every number from 1 up, every range ascending. Empty text gives empty (all
// pages); anything else (letters, "0", "7-5", "3-", a number of more than six digits) gives none.
std::optional<std::string> NormalizePageRanges(std::string_view text);

}  // namespace rs
