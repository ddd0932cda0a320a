// A format's configuration section as a plain map, for testing the formats' settings readers the
// way the server's configuration feeds them: "yes" is the only true flag, numbers are strict.
#pragma once

#include <charconv>
#include <map>
#include <stdexcept>
#include <string>

#include "exports/formats/format_settings.h"

namespace rs::engine {

using SettingsValues = std::map<std::string, std::string>;

class SettingsMap final : public FormatSettingsSource {
 public:
  explicit SettingsMap(std::map<std::string, std::string> values) : values_(std::move(values)) {}

  std::string Text(std::string_view setting) const override {
    const auto it = values_.find(std::string(setting));
    return it == values_.end() ? std::string() : it->second;
  }
  bool Flag(std::string_view setting) const override { return Text(setting) == "yes"; }
  int Number(std::string_view setting, int when_empty) const override {
    const std::string text = Text(setting);
    if (text.empty()) return when_empty;
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) throw std::invalid_argument(std::string(setting));
    return value;
  }
  // The host's locale code pages stand in the map as "locale.ansicodepage" / "locale.oemcodepage".
  int LocaleCodePage(std::string_view setting) const override {
    return Number("locale." + std::string(setting), 0);
  }

 private:
  std::map<std::string, std::string> values_;
};

}  // namespace rs::engine
