// The CSS rule of one cell style of the export grid: class "s" + index.
#pragma once

#include <string>

#include "exports/matrix/iem_style.h"

namespace rs::engine {

// ".sN {...}" with font, colours, text indent, borders, alignment and padding.
std::string HtmlStyleRule(const TfrxIEMStyle& style, int index);

}  // namespace rs::engine
