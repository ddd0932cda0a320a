/*
 * Keeps two layers of settings: a process-wide default published through an atomic pointer, and a
 * thread-local pointer that ScopedFormatSettings sets while a report prepares.
 * CurrentFormatSettings prefers the thread's pointer and falls back to the default.
 */
#include "engine/expr/format_settings.h"

#include <atomic>
#include <cctype>
#include <list>
#include <mutex>

namespace rs::engine {
namespace {

// Every settings object ever made the default stays alive until exit: readers hold plain
// references and take no lock, and the host replaces the defaults rarely (start, reloads).
struct Defaults {
  std::mutex mutex;
  // Replaced defaults are appended, never erased; std::list keeps every element's address fixed,
  // which the references already handed out rely on.
  std::list<FormatSettings> kept{FormatSettings{}};
  std::atomic<const FormatSettings*> current{&kept.front()};
};

Defaults& TheDefaults() {
  static Defaults defaults;
  return defaults;
}

thread_local const FormatSettings* t_report_settings = nullptr;

// "dd.mm.yyyy" gives "."; a format made only of letters and quotes keeps the fallback.
std::string DateSeparatorOf(const std::string& format, const std::string& fallback) {
  for (char c : format)
    if (!std::isalpha(static_cast<unsigned char>(c)) && c != '"' && c != '\'') return std::string(1, c);
  return fallback;
}

}  // namespace

FormatSettings ApplyOverrides(FormatSettings base, const LocaleOverrides& o) {
  if (!o.decimal_separator.empty()) base.decimal_separator = o.decimal_separator;
  if (!o.thousand_separator.empty()) base.thousand_separator = o.thousand_separator;
  if (!o.short_date_format.empty()) {
    base.short_date_format = o.short_date_format;
    base.date_separator = DateSeparatorOf(o.short_date_format, base.date_separator);
  }
  if (!o.list_separator.empty()) base.list_separator = o.list_separator;
  if (!o.currency_string.empty()) base.currency_string = o.currency_string;
  return base;
}

const FormatSettings& DefaultFormatSettings() { return *TheDefaults().current.load(std::memory_order_acquire); }

void SetDefaultFormatSettings(const FormatSettings& settings) {
  Defaults& d = TheDefaults();
  // The mutex orders writers only; the release store pairs with the acquire load in
  // DefaultFormatSettings, so a reader sees the new settings fully built.
  std::lock_guard lock(d.mutex);
  d.kept.push_back(settings);
  d.current.store(&d.kept.back(), std::memory_order_release);
}

const FormatSettings& CurrentFormatSettings() {
  return t_report_settings ? *t_report_settings : DefaultFormatSettings();
}

ScopedFormatSettings::ScopedFormatSettings(const FormatSettings* settings) : previous_(t_report_settings) {
  // A null pointer keeps the thread's settings, yet the destructor still restores previous_, so
  // nested scopes unwind in order.
  if (settings) t_report_settings = settings;
}

ScopedFormatSettings::~ScopedFormatSettings() { t_report_settings = previous_; }

}  // namespace rs::engine
