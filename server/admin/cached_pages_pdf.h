// A cached result as a PDF file, for printing: the pages the report cache holds under a run's
// identifier, written by the format table's PDF writer with the server's PDF settings.
#pragma once

#include <string>

namespace rs {

// False, writing nothing, when the cache does not hold the identifier (expired or never issued)
// or its pages are empty or unreadable. Throws std::exception when the PDF writer fails.
// report_name: the name the document is titled with.
bool WriteCachedPagesPdf(const std::string& cache_id, const std::string& report_name, const std::string& file);

}  // namespace rs
