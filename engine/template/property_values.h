// Text forms of property values as templates write them, and their strict parsing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/model/property_visitor.h"

namespace rs::engine {

std::string FormatNumberProperty(double v);
std::string FormatChoiceProperty(int v, EnumNames names);
std::string FormatFlagsProperty(int bits, EnumNames names);

std::optional<double> ParseNumberProperty(std::string_view text);
std::optional<int> ParseIntegerProperty(std::string_view text);
std::optional<bool> ParseFlagProperty(std::string_view text);  // True/False/1/0, any case
// Decimal 0x00BBGGRR, "#RRGGBB", "$BBGGRR" or a colour name ("clNone", "clRed", ...).
std::optional<uint32_t> ParseColorProperty(std::string_view text);
std::optional<int> ParseChoiceProperty(std::string_view text, EnumNames names);  // name or index
// A whole number, or one of `names` (any case) for its value.
std::optional<int> ParseNamedIntegerProperty(std::string_view text, ValueNames names);
// Integer bits or a comma-separated list of names, optionally in brackets.
std::optional<int> ParseFlagsProperty(std::string_view text, EnumNames names);

}  // namespace rs::engine
