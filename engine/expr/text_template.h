// Memo texts with embedded expressions: "Total: [SUM(<Orders."Amount">)]". The parts between the
// expression delimiters are parsed once and evaluated for each printed copy of the memo.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/expr/ast.h"
#include "engine/expr/evaluator.h"

namespace rs::engine {

struct TextSegment {
  std::string literal;                // text printed as is (when tree is null)
  std::string expression;             // source of the expression
  size_t offset = 0;                  // where the expression starts in the memo text
  std::shared_ptr<ExprNode> tree;     // null for literal text
};

struct CompiledText {
  std::vector<TextSegment> segments;
  bool HasExpressions() const;
};

// delimiters: "[,]" style, open and close separated by a comma. Raises ExpressionError for a
// delimiter that is not closed or an expression that does not parse.
CompiledText CompileText(std::string_view text, std::string_view delimiters, bool pascal_strings);

// Evaluates each expression and joins the pieces; format turns a value into its text.
std::string ExpandText(const CompiledText& compiled, ExpressionContext& context,
                       const std::function<std::string(const Value&)>& format);

// Calls f for every expression tree of the compiled text (to find aggregates).
void ForEachExpression(CompiledText& compiled, const std::function<void(ExprNode&)>& f);

}  // namespace rs::engine
