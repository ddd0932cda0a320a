#include "engine/expr/format_settings.h"

namespace rs::engine {
namespace {
FormatSettings& Settings() {
  static FormatSettings settings;
  return settings;
}
}  // namespace

const FormatSettings& DefaultFormatSettings() { return Settings(); }
void SetDefaultFormatSettings(const FormatSettings& settings) { Settings() = settings; }

}  // namespace rs::engine
