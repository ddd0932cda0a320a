/*
 * Decides which moment a document records and formats it as ISO 8601 text. SOURCE_DATE_EPOCH is
 * tried first, and the clock is used when it is missing or unusable.
 */
#include "platform/document_time.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace rs {

DocumentTime CurrentDocumentTime() {
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch && *epoch) {
    long long seconds = 0;
    const char* end = epoch + std::strlen(epoch);
    const auto [at, error] = std::from_chars(epoch, end, seconds);
    // Only a whole non-negative number with nothing after it counts, so "12abc" and "-5" fall
    // through to the clock.
    if (error == std::errc() && at == end && seconds >= 0) return {static_cast<std::time_t>(seconds), true};
  }
  return {std::time(nullptr), false};
}

std::string IsoDateTime(const DocumentTime& time) {
  std::tm parts{};
  if (time.fixed) gmtime_r(&time.when, &parts);
  else localtime_r(&time.when, &parts);
  char text[80];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", parts.tm_year + 1900, parts.tm_mon + 1,
                parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
  return text;
}

}  // namespace rs
