// Syntax tree of a report expression. Nodes own their operands; positions are 0-based byte
// offsets into the expression text, for error messages.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/value.h"

namespace rs::engine {

enum class ExprOp {
  Add, Subtract, Multiply, Divide, IntDivide, Modulo,
  Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual,
  And, Or, Xor, Not, Negate
};

struct ExprNode {
  enum class Kind { Literal, Name, Unary, Binary, Call };
  Kind kind = Kind::Literal;
  size_t position = 0;
  Value literal;                    // Literal
  std::vector<std::string> parts;   // Name: "Orders", "Amount" for Orders."Amount"
  bool bracketed = false;           // Name: written as <...>
  ExprOp op = ExprOp::Add;          // Unary, Binary
  std::string function;             // Call: name in upper case
  std::vector<std::unique_ptr<ExprNode>> args;  // operands and arguments
  int aggregate_id = -1;
  int height = 1;                   // longest path to a leaf: the parser bounds it            // Call of SUM/COUNT/AVG/MIN/MAX: index the band engine assigns
};

bool IsAggregateFunction(const std::string& upper_name);

}  // namespace rs::engine
