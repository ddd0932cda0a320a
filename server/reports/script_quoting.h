// How request values become report variable expressions. A request parameter arrives as the
// expression 'value' (quotes not escaped); the report must see the value as a text literal of
// its own script language, so no value can break out of the literal.
//
// Pure functions; thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace rs {

// The text with one pair of enclosing single quotes removed, when it both starts and ends with one.
std::string StripEnclosingQuotes(std::string_view text);

// A Pascal text literal: enclosed in single quotes, inner single quotes doubled.
std::string PascalLiteral(std::string_view text);

// The expression for a request variable whose value is the expression `quoted` ('value').
// PascalScript: every single quote of the value doubled, then a Pascal literal, so the report
// sees each quote doubled (ready for use inside SQL text): it's gives 'it''''s'.
// Any other language: every single or double quote becomes two double quotes inside a double-quoted
// literal: it's gives "it""s" and a"b gives "a""b".
std::string RequestVariableExpression(std::string_view quoted, std::string_view script_language);

}  // namespace rs
