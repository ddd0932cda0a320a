/*
 * Compiles a memo text once into literal and expression segments, then expands it for each printed
 * copy. CompileText scans for the delimiters and parses each enclosed expression. ExpandText
 * evaluates the trees in order and joins their formatted values with the literals.
 * ForEachExpression visits the trees in between these steps.
 */
#include "engine/expr/text_template.h"

#include "engine/expr/expression_error.h"
#include "engine/expr/parser.h"

namespace rs::engine {

bool CompiledText::HasExpressions() const {
  for (const TextSegment& s : segments)
    if (s.tree) return true;
  return false;
}

CompiledText CompileText(std::string_view text, std::string_view delimiters, bool pascal_strings) {
  std::string open = "[", close = "]";
  const size_t comma = delimiters.find(',');
  // A spec without a comma, or with nothing before or after the comma, keeps "[" and "]"; "<%,%>"
  // gives "<%" and "%>".
  if (comma != std::string_view::npos && comma > 0 && comma + 1 < delimiters.size()) {
    open = std::string(delimiters.substr(0, comma));
    close = std::string(delimiters.substr(comma + 1));
  }
  CompiledText compiled;
  std::string literal;
  size_t pos = 0;
  while (pos < text.size()) {
    if (text.compare(pos, open.size(), open) != 0) {
      literal += text[pos++];
      continue;
    }
    // Find the matching close delimiter: nested opens count, quoted text is skipped.
    const size_t start = pos + open.size();
    size_t i = start;
    int depth = 1;
    char quote = 0;
    while (i < text.size()) {
      const char c = text[i];
      if (quote) {
        if (c == quote) quote = 0;
        ++i;
      } else if (c == '\'' || (c == '"' && !pascal_strings)) {
        quote = c;
        ++i;
      } else if (text.compare(i, close.size(), close) == 0) {
        if (--depth == 0) break;
        i += close.size();
      } else if (text.compare(i, open.size(), open) == 0) {
        ++depth;
        i += open.size();
      } else {
        ++i;
      }
    }
    if (i >= text.size())
      throw ExpressionError(std::string(text), pos, "'" + open + "' without its closing '" + close + "'");
    const std::string expression(text.substr(start, i - start));
    if (expression.find_first_not_of(" \t") == std::string::npos) {
      literal += std::string(text.substr(pos, i + close.size() - pos));  // "[]" is plain text
    } else {
      if (!literal.empty()) compiled.segments.push_back({std::move(literal), {}, 0, nullptr});
      literal.clear();
      // Errors from ParseExpression give positions within the expression; offset records where
      // that expression starts in the memo.
      std::shared_ptr<ExprNode> tree = ParseExpression(expression, pascal_strings);
      compiled.segments.push_back({{}, expression, start, std::move(tree)});
    }
    pos = i + close.size();
  }
  if (!literal.empty()) compiled.segments.push_back({std::move(literal), {}, 0, nullptr});
  return compiled;
}

std::string ExpandText(const CompiledText& compiled, ExpressionContext& context,
                       const std::function<std::string(const Value&)>& format) {
  // A text that is one expression (most memos of a data band) is its value's text as it is.
  if (compiled.segments.size() == 1 && compiled.segments[0].tree)
    return format(Evaluate(*compiled.segments[0].tree, context, compiled.segments[0].expression));
  std::string out;
  for (const TextSegment& s : compiled.segments) {
    if (!s.tree) {
      out += s.literal;
      continue;
    }
    out += format(Evaluate(*s.tree, context, s.expression));
  }
  return out;
}

// The trees are shared_ptr, so a change made through f is seen by every copy of this CompiledText.
void ForEachExpression(CompiledText& compiled, const std::function<void(ExprNode&)>& f) {
  for (TextSegment& s : compiled.segments)
    if (s.tree) f(*s.tree);
}

}  // namespace rs::engine
