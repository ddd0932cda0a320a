/*
 * Turns a request parameter's quoted value into a text literal for the report's script language:
 * one pair of outer single quotes is stripped, inner quotes are doubled, and the result is
 * enclosed in the delimiter that language's lexer reads.
 */
#include "server/reports/script_quoting.h"

#include "engine/expr/parser.h"

namespace rs {
namespace {

std::string DoubleEach(std::string_view text, char quote, char replacement) {
  std::string out;
  out.reserve(text.size() + 2);
  for (char c : text) {
    if (c == quote) {
      out += replacement;
      out += replacement;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string StripEnclosingQuotes(std::string_view text) {
  // Only a matching pair is removed: 'abc keeps its quote, and a lone ' of size 1 is returned as
  // it is.
  if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'') text = text.substr(1, text.size() - 2);
  return std::string(text);
}

std::string PascalLiteral(std::string_view text) {
  std::string out(1, '\'');
  out.append(DoubleEach(text, '\'', '\'')).append(1, '\'');
  return out;
}

std::string RequestVariableExpression(std::string_view quoted, std::string_view script_language) {
  const std::string value = StripEnclosingQuotes(quoted);
  // The engine's own test, so the literal matches what its lexer reads.
  if (engine::IsPascalScript(script_language)) return PascalLiteral(DoubleEach(value, '\'', '\''));
  std::string out(1, '"');
  for (char c : value) {
    // Both quote kinds become a doubled double quote, so a"b gives "a""b".
    if (c == '\'' || c == '"') out.append(2, '"');
    else out.push_back(c);
  }
  out.push_back('"');
  return out;
}

}  // namespace rs
