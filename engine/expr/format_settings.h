// Locale values the report functions and display formats use: decimal and thousand separators,
// date and time formats, currency string and list separator. The fixed defaults below hold until
// the host says otherwise, either process-wide (SetDefaultFormatSettings, e.g. from its
// configuration) or for one report (TfrxReport::SetFormatSettings), which applies while that
// report prepares, on the preparing thread only.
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

// The values a host may set; an empty value keeps the value of the base settings.
struct LocaleOverrides {
  std::string decimal_separator;
  std::string thousand_separator;
  std::string short_date_format;
  std::string list_separator;
  std::string currency_string;
};

// `base` with the non-empty overrides applied. A short date format brings its date separator
// along (the first character that is no letter of the format).
FormatSettings ApplyOverrides(FormatSettings base, const LocaleOverrides& overrides);

// The process-wide settings. Safe to call from any thread at any time: a reader keeps the
// settings it got for as long as the process runs, even after they were replaced.
const FormatSettings& DefaultFormatSettings();
void SetDefaultFormatSettings(const FormatSettings& settings);

// The settings in force on this thread: those of the report preparing here, else the defaults.
// Formatting functions use these unless given others.
const FormatSettings& CurrentFormatSettings();

// Makes `settings` the current settings of this thread until destroyed. Nests. Not owned: they
// must outlive the scope.
class ScopedFormatSettings {
 public:
  explicit ScopedFormatSettings(const FormatSettings* settings);
  ~ScopedFormatSettings();
  ScopedFormatSettings(const ScopedFormatSettings&) = delete;
  ScopedFormatSettings& operator=(const ScopedFormatSettings&) = delete;

 private:
  const FormatSettings* previous_;
};

}  // namespace rs::engine
