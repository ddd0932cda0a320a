// The date and time a written document records as its own (creation date, time stamps).
//
// Normally the current time; when the environment variable SOURCE_DATE_EPOCH holds a number of
// seconds since 1970 (the reproducible-builds convention), that time instead, so that exporting
// the same report twice gives the same bytes and whole files can be compared in tests.
#pragma once

#include <ctime>
#include <string>

namespace rs {

struct DocumentTime {
  std::time_t when = 0;
  bool fixed = false;  // taken from SOURCE_DATE_EPOCH
};

DocumentTime CurrentDocumentTime();

// "YYYY-MM-DDTHH:MM:SS": local time, or UTC for a fixed time (the same on every machine).
std::string IsoDateTime(const DocumentTime& time);

}  // namespace rs
