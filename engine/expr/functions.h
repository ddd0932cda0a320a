// Built-in functions of the report language (FormatFloat, Copy, IIF, ...). IIF is evaluated
// lazily by the evaluator itself; the rest receive evaluated arguments.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/value.h"

namespace rs::engine {

class ExpressionContext;

// nullopt when there is no function of that (upper-case) name. Raises ReportError with the
// reason for wrong argument counts or values; the evaluator adds expression and position.
std::optional<Value> CallBuiltin(const std::string& upper_name, const std::vector<Value>& args,
                                 const ExpressionContext& context);

bool IsBuiltinFunction(const std::string& upper_name);

}  // namespace rs::engine
