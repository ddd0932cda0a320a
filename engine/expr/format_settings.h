// Locale values the report functions and display formats use. The host may replace the
// process-wide defaults at start-up (before reports run); they are read without locking.
#pragma once

#include <string>

namespace rs::engine {

struct FormatSettings {
  std::string decimal_separator = ".";
  std::string thousand_separator = ",";
  std::string short_date_format = "yyyy-mm-dd";
  std::string long_time_format = "hh:nn:ss";
  std::string date_separator = "-";
  std::string time_separator = ":";
  std::string currency_string = "$";
  std::string list_separator = ",";
};

const FormatSettings& DefaultFormatSettings();
void SetDefaultFormatSettings(const FormatSettings& settings);

}  // namespace rs::engine
