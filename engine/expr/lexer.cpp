/*
 * Splits a report expression into tokens, one per call to Next, which skips blanks and dispatches
 * on the first character to a number, a string literal, an identifier, punctuation or an operator.
 * The only state is pos_, the byte offset that every read advances. ReadBracketedReference
 * continues from that offset, so it must be called right after Next has returned the '<' that
 * opens a reference. Errors raise ExpressionError at the offset where the problem starts.
 */
#include "engine/expr/lexer.h"

#include "engine/expr/expression_error.h"
#include "platform/fonts/utf8.h"

namespace rs::engine {
namespace {
// Any byte with the high bit set counts as a letter, so the UTF-8 bytes of a non-ASCII name stay
// inside one identifier.
bool IsIdentStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || (c & 0x80); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

// The message shows position + 1, so the first character reads as position 1, while position_
// keeps the zero-based offset.
ExpressionError::ExpressionError(const std::string& expression, size_t position, const std::string& reason)
    : ReportError("expression \"" + expression + "\", position " + std::to_string(position + 1) + ": " + reason),
      expression_(expression),
      position_(position),
      reason_(reason) {}

Token Lexer::Next() {
  while (pos_ < source_.size() && (source_[pos_] == ' ' || source_[pos_] == '\t' || source_[pos_] == '\r' ||
                                   source_[pos_] == '\n'))
    ++pos_;
  Token t;
  t.position = pos_;
  // At the end of input the token keeps its default End kind and takes the end offset as its
  // position.
  if (pos_ >= source_.size()) return t;
  const char c = source_[pos_];
  if (IsDigit(c)) return ReadNumber();
  if (c == '\'') return ReadString('\'');
  if (c == '"') return ReadString('"');
  // '#' starts a string such as #13#10 only in PascalScript and only before a digit; anywhere else
  // no token starts with '#', so it reaches the throw below.
  if (c == '#' && pascal_ && pos_ + 1 < source_.size() && IsDigit(source_[pos_ + 1])) return ReadString('#');
  if (IsIdentStart(c)) {
    size_t end = pos_;
    while (end < source_.size() && (IsIdentStart(source_[end]) || IsDigit(source_[end]))) ++end;
    if (end < source_.size() && source_[end] == '#') ++end;  // Page#, TotalPages#, Line#
    t.kind = TokenKind::Identifier;
    t.text = std::string(source_.substr(pos_, end - pos_));
    pos_ = end;
    return t;
  }
  auto single = [&](TokenKind kind) {
    t.kind = kind;
    t.text = std::string(1, c);
    ++pos_;
    return t;
  };
  switch (c) {
    case '(': return single(TokenKind::LeftParen);
    case ')': return single(TokenKind::RightParen);
    case ',': return single(TokenKind::Comma);
    case '.': return single(TokenKind::Dot);
    default: break;
  }
  // Two-character operators are tried first, so "<=" is not read as "<" followed by "=".
  static const char* const kOperators[] = {"<>", "<=", ">=", "==", "!=", "&&", "||",
                                           "+", "-", "*", "/", "=", "<", ">", "!", "%"};
  for (const char* op : kOperators) {
    const std::string_view o(op);
    if (source_.substr(pos_, o.size()) == o) {
      t.kind = TokenKind::Operator;
      t.text = std::string(o);
      pos_ += o.size();
      return t;
    }
  }
  throw ExpressionError(std::string(source_), pos_, "unexpected character '" + std::string(1, c) + "'");
}

Token Lexer::ReadNumber() {
  Token t;
  t.position = pos_;
  size_t end = pos_;
  while (end < source_.size() && IsDigit(source_[end])) ++end;
  bool is_float = false;
  // A dot joins the number only when a digit follows it: "1.5" is one Float, while "1." gives
  // Integer "1" and then a Dot.
  if (end + 1 < source_.size() && source_[end] == '.' && IsDigit(source_[end + 1])) {
    is_float = true;
    ++end;
    while (end < source_.size() && IsDigit(source_[end])) ++end;
  }
  // The exponent counts only if digits follow the optional sign: "2e5" is a Float, but in "2e" the
  // "e" starts an identifier.
  if (end < source_.size() && (source_[end] == 'e' || source_[end] == 'E')) {
    size_t exp = end + 1;
    if (exp < source_.size() && (source_[exp] == '+' || source_[exp] == '-')) ++exp;
    if (exp < source_.size() && IsDigit(source_[exp])) {
      is_float = true;
      end = exp;
      while (end < source_.size() && IsDigit(source_[end])) ++end;
    }
  }
  t.kind = is_float ? TokenKind::Float : TokenKind::Integer;
  t.text = std::string(source_.substr(pos_, end - pos_));
  pos_ = end;
  return t;
}

Token Lexer::ReadString(char quote) {
  Token t;
  t.position = pos_;
  // In PascalScript a double-quoted text is a name ("Amount" in Orders."Amount"), never a string.
  t.kind = (quote == '"' && pascal_) ? TokenKind::QuotedName : TokenKind::String;
  const bool glued = pascal_ && quote != '"';  // Pascal strings glue pieces: 'a'#13#10'b'
  // Each pass reads one piece, a #code or a quoted part; the first character that starts neither
  // ends the literal, so a blank between pieces ends it too.
  do {
    const char c = source_[pos_];
    if (glued && c == '#' && pos_ + 1 < source_.size() && IsDigit(source_[pos_ + 1])) {
      size_t end = pos_ + 1;
      unsigned code = 0;
      while (end < source_.size() && IsDigit(source_[end]) && code < 0x110000) code = code * 10 + (source_[end++] - '0');
      if (code >= 0x110000 || (code >= 0xD800 && code < 0xE000))
        throw ExpressionError(std::string(source_), pos_, "character code out of range");
      AppendUtf8(t.text, static_cast<char32_t>(code));
      pos_ = end;
      continue;
    }
    const char q = glued ? '\'' : quote;
    if (c != q) break;
    const size_t start = pos_++;
    while (true) {
      if (pos_ >= source_.size()) throw ExpressionError(std::string(source_), start, "the text literal is not closed");
      if (source_[pos_] == q) {
        // A doubled quote stands for one quote character, so 'it''s' gives it's.
        if (pos_ + 1 < source_.size() && source_[pos_ + 1] == q) {
          t.text += q;
          pos_ += 2;
          continue;
        }
        ++pos_;
        break;
      }
      t.text += source_[pos_++];
    }
  } while (glued && pos_ < source_.size());
  return t;
}

// Quotes are copied into the result and only suspend the search for '>', so <"a>b"> returns "a>b"
// with its quotes; the '>' is consumed but not returned.
std::string Lexer::ReadBracketedReference(size_t open_position) {
  std::string text;
  char quote = 0;
  while (pos_ < source_.size()) {
    const char c = source_[pos_++];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return text;
    }
    text += c;
  }
  throw ExpressionError(std::string(source_), open_position, "'<' without its closing '>'");
}

}  // namespace rs::engine
