// FormatSettingsSource: one format's section of the host's configuration, as the format's
// settings reader sees it. The server implements it over server.exports.<section>.* (so the
// writers need not know the server); the command line has none and uses each writer's defaults.
#pragma once

#include <string>
#include <string_view>

namespace rs::engine {

class FormatSettingsSource {
 public:
  virtual ~FormatSettingsSource() = default;

  // The setting's text; empty when it is absent.
  virtual std::string Text(std::string_view setting) const = 0;
  // True exactly when the setting is "yes" (absent is false).
  virtual bool Flag(std::string_view setting) const = 0;
  // A strict decimal integer; `when_empty` for an empty or absent setting. Throws (naming the
  // setting) for anything else, including a number an int cannot hold.
  virtual int Number(std::string_view setting, int when_empty) const = 0;
  // A code page of the host's locale settings ("ansicodepage", "oemcodepage"): 0 when none is
  // configured. Throws (naming the setting) for one that is not a number.
  virtual int LocaleCodePage(std::string_view setting) const = 0;
};

}  // namespace rs::engine
