/*
 * Builds the report locale from the five server.locale keys: each non-empty key overrides the
 * engine default. When all five are empty it returns nullopt, so runs keep the process-wide
 * defaults.
 */
#include "server/reports/report_locale.h"

#include "server/core/config.h"

namespace rs {

std::optional<engine::FormatSettings> ReportLocale(const TfrxConfig& config) {
  engine::LocaleOverrides o;
  o.decimal_separator = config.GetValue("server.locale.decimalseparator");
  o.thousand_separator = config.GetValue("server.locale.thousandseparator");
  o.short_date_format = config.GetValue("server.locale.shortdateformat");
  o.list_separator = config.GetValue("server.locale.listseparator");
  o.currency_string = config.GetValue("server.locale.currency");
  if (o.decimal_separator.empty() && o.thousand_separator.empty() && o.short_date_format.empty() &&
      o.list_separator.empty() && o.currency_string.empty())
    return std::nullopt;
  return engine::ApplyOverrides(engine::DefaultFormatSettings(), o);
}

}  // namespace rs
