// Locale values for report runs from the configuration: server.locale.decimalseparator,
// thousandseparator, shortdateformat, listseparator and currency. An empty or absent key keeps the
// engine's value; with none given, reports use the engine's process-wide defaults.
#pragma once

#include <optional>

#include "engine/expr/format_settings.h"

namespace rs {

class TfrxConfig;

std::optional<engine::FormatSettings> ReportLocale(const TfrxConfig& config);

}  // namespace rs
