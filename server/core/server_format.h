// The output format of a report request, as the format parameter selects it.
#pragma once

#include <string>

#include "exports/formats/format_code.h"

namespace rs {

// The format parameter's value (any case) as a format: a request name of the format table;
// unknown values give sfHTMD.
TfrxServerFormat FormatFromParam(const std::string& value);

}  // namespace rs
