// Evaluates expression trees. Names, aggregates and system values come from the context, so the
// same evaluator serves memo texts, variables, group conditions and query parameters.
// Raises ExpressionError (expression text and position) for every fault; never crashes on input.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/expr/ast.h"
#include "engine/value.h"

namespace rs::engine {

class ExpressionContext {
 public:
  virtual ~ExpressionContext() = default;
  // The value of a reference (variable, dataset field, dialog control property, Page#, ...);
  // nullopt when the name means nothing here. May raise ExpressionError/ReportError.
  virtual std::optional<Value> ResolveName(const std::vector<std::string>& parts, bool bracketed) = 0;
  // The current value of an aggregate call (SUM, COUNT, AVG, MIN, MAX); nullopt when the
  // aggregate is not tracked in this context.
  virtual std::optional<Value> AggregateValue(const ExprNode&) { return std::nullopt; }
  virtual DateTime Now() const { return NowLocal(); }
};

// A context with no names: constant expressions only.
class EmptyExpressionContext final : public ExpressionContext {
 public:
  std::optional<Value> ResolveName(const std::vector<std::string>&, bool) override { return std::nullopt; }
};

// expression_text is the source of the tree, for messages.
Value Evaluate(const ExprNode& node, ExpressionContext& context, const std::string& expression_text);

// Parses and evaluates in one go (for one-off expressions such as variable values).
Value EvaluateText(const std::string& text, ExpressionContext& context, bool pascal_strings);

}  // namespace rs::engine
