// Parses report expressions into syntax trees.
//
// Precedence, lowest first: or/xor/||, and/&&, not/!, comparisons (= <> < > <= >= == !=),
// + -, * / div mod %, unary minus. References: Name, Name.Member, Orders."Amount",
// <Orders."Amount">, <Variable>, Page#; calls: Name(args).
#pragma once

#include <memory>
#include <string_view>

#include "engine/expr/ast.h"

namespace rs::engine {

// Raises ExpressionError naming the expression and the position. pascal_strings selects the
// literal style of the report's script language (true for "PascalScript").
std::unique_ptr<ExprNode> ParseExpression(std::string_view text, bool pascal_strings);

bool IsPascalScript(std::string_view script_language);

}  // namespace rs::engine
