// Tokens of the report expression language. String literals follow the report's script
// language: 'it''s' for PascalScript, "it""s" (or 'it''s') for the others.
#pragma once

#include <string>
#include <string_view>

namespace rs::engine {

enum class TokenKind { End, Integer, Float, String, QuotedName, Identifier, Operator, LeftParen, RightParen, Comma, Dot };

struct Token {
  TokenKind kind = TokenKind::End;
  std::string text;  // identifier or operator as written; string contents unescaped
  size_t position = 0;
};

class Lexer {
 public:
  Lexer(std::string_view source, bool pascal_strings) : source_(source), pascal_(pascal_strings) {}
  // Raises ExpressionError for an unterminated string or a character that starts no token.
  Token Next();
  // After a "<" that opens a reference: the raw text up to the matching ">" (quotes respected).
  std::string ReadBracketedReference(size_t open_position);
  size_t position() const { return pos_; }
  std::string_view source() const { return source_; }

 private:
  Token ReadNumber();
  Token ReadString(char quote);
  std::string_view source_;
  bool pascal_;
  size_t pos_ = 0;
};

}  // namespace rs::engine
