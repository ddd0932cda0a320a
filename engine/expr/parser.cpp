/*
 * Builds an expression tree by recursive descent over the lexer's tokens, with one method per
 * precedence level. Each method calls the next tighter level for its operands and loops over its
 * own operators, so operators of one level group to the left. current_ holds one token of
 * lookahead, which Advance replaces, and each method leaves it on the first token it did not use.
 * Two limits stop deep input from exhausting the stack: depth_ counts active recursion through
 * DepthGuard, and each node's height bounds the trees that the loops build without recursing.
 */
#include "engine/expr/parser.h"

#include <algorithm>
#include <cmath>

#include "engine/expr/expression_error.h"
#include "engine/expr/lexer.h"
#include "engine/model/variables.h"
#include "platform/text/ascii_case.h"

namespace rs::engine {
namespace {

// Nesting deeper than this is not a real expression; refusing it keeps the stack safe.
constexpr int kMaxDepth = 200;

class Parser {
 public:
  // The first token is read here so that current_ is valid before any parse method runs.
  Parser(std::string_view text, bool pascal) : text_(text), lexer_(text, pascal) { Advance(); }

  std::unique_ptr<ExprNode> ParseAll() {
    // A text of only blanks reaches End at once and is refused at position 0.
    if (current_.kind == TokenKind::End) Fail(0, "the expression is empty");
    auto node = ParseOr();
    // Anything left after a complete expression, such as the second number in "1 2", fails here
    // instead of being ignored.
    if (current_.kind != TokenKind::End) Fail(current_.position, "unexpected '" + current_.text + "'");
    return node;
  }

 private:
  void Advance() { current_ = lexer_.Next(); }
  [[noreturn]] void Fail(size_t position, const std::string& reason) {
    throw ExpressionError(std::string(text_), position, reason);
  }
  // Keywords are identifier tokens compared without case, so OR, Or and or all match.
  bool IsKeyword(const char* word) const {
    return current_.kind == TokenKind::Identifier && EqualsIgnoreCase(current_.text, word);
  }
  bool IsOperator(const char* op) const { return current_.kind == TokenKind::Operator && current_.text == op; }

  std::unique_ptr<ExprNode> MakeBinary(ExprOp op, size_t position, std::unique_ptr<ExprNode> left,
                                       std::unique_ptr<ExprNode> right) {
    auto node = std::make_unique<ExprNode>();
    node->kind = ExprNode::Kind::Binary;
    node->op = op;
    node->position = position;
    // A chain such as 1+1+...+1 deepens the tree by one level per operator without deepening the
    // recursion, so its height is checked here rather than by DepthGuard.
    node->height = 1 + std::max(left->height, right->height);
    if (node->height > kMaxDepth) Fail(position, "the expression is nested too deeply");
    node->args.push_back(std::move(left));
    node->args.push_back(std::move(right));
    return node;
  }

  // Each guarded entry adds one to depth_, and the destructor removes it even when Fail throws. A
  // parenthesis costs two levels, its own guard and the ParseOr inside it. With a limit of 200,
  // 100 nested parentheses give 1 + 2 × 100 = 201 and fail.
  struct DepthGuard {
    Parser& p;
    explicit DepthGuard(Parser& parser) : p(parser) {
      if (++p.depth_ > kMaxDepth) p.Fail(p.current_.position, "the expression is nested too deeply");
    }
    ~DepthGuard() { --p.depth_; }
  };

  std::unique_ptr<ExprNode> ParseOr() {
    DepthGuard guard(*this);
    auto left = ParseAnd();
    // xor shares the level of or, so a or b xor c groups as (a or b) xor c.
    while (IsKeyword("or") || IsOperator("||") || IsKeyword("xor")) {
      const ExprOp op = IsKeyword("xor") ? ExprOp::Xor : ExprOp::Or;
      const size_t pos = current_.position;
      Advance();
      left = MakeBinary(op, pos, std::move(left), ParseAnd());
    }
    return left;
  }

  std::unique_ptr<ExprNode> ParseAnd() {
    auto left = ParseNot();
    while (IsKeyword("and") || IsOperator("&&")) {
      const size_t pos = current_.position;
      Advance();
      left = MakeBinary(ExprOp::And, pos, std::move(left), ParseNot());
    }
    return left;
  }

  std::unique_ptr<ExprNode> ParseNot() {
    // not binds looser than comparisons, so not a = b negates the whole comparison; because it
    // recurses, not not x is accepted.
    if (IsKeyword("not") || IsOperator("!")) {
      DepthGuard guard(*this);
      auto node = std::make_unique<ExprNode>();
      node->kind = ExprNode::Kind::Unary;
      node->op = ExprOp::Not;
      node->position = current_.position;
      Advance();
      node->args.push_back(ParseNot());
      node->height = 1 + node->args[0]->height;
      return node;
    }
    return ParseComparison();
  }

  std::unique_ptr<ExprNode> ParseComparison() {
    auto left = ParseAdditive();
    static const std::pair<const char*, ExprOp> kOps[] = {
        {"=", ExprOp::Equal},     {"==", ExprOp::Equal},         {"<>", ExprOp::NotEqual}, {"!=", ExprOp::NotEqual},
        {"<", ExprOp::Less},      {"<=", ExprOp::LessEqual},     {">", ExprOp::Greater},   {">=", ExprOp::GreaterEqual}};
    // Comparisons repeat in one loop, so a < b < c parses as (a < b) < c; any other operator ends
    // the loop and is left for the levels above.
    while (current_.kind == TokenKind::Operator) {
      const auto* found = std::find_if(std::begin(kOps), std::end(kOps), [&](const auto& o) { return current_.text == o.first; });
      if (found == std::end(kOps)) break;
      const size_t pos = current_.position;
      Advance();
      left = MakeBinary(found->second, pos, std::move(left), ParseAdditive());
    }
    return left;
  }

  std::unique_ptr<ExprNode> ParseAdditive() {
    auto left = ParseMultiplicative();
    while (IsOperator("+") || IsOperator("-")) {
      const ExprOp op = current_.text == "+" ? ExprOp::Add : ExprOp::Subtract;
      const size_t pos = current_.position;
      Advance();
      left = MakeBinary(op, pos, std::move(left), ParseMultiplicative());
    }
    return left;
  }

  std::unique_ptr<ExprNode> ParseMultiplicative() {
    auto left = ParseUnary();
    while (true) {
      ExprOp op;
      if (IsOperator("*")) op = ExprOp::Multiply;
      else if (IsOperator("/")) op = ExprOp::Divide;
      else if (IsKeyword("div")) op = ExprOp::IntDivide;
      else if (IsKeyword("mod") || IsOperator("%")) op = ExprOp::Modulo;
      else break;
      const size_t pos = current_.position;
      Advance();
      left = MakeBinary(op, pos, std::move(left), ParseUnary());
    }
    return left;
  }

  std::unique_ptr<ExprNode> ParseUnary() {
    // Signs bind tighter than * and /, so -a * b is (-a) * b; a leading + adds no node and returns
    // its operand itself.
    if (IsOperator("-") || IsOperator("+")) {
      DepthGuard guard(*this);
      const bool negate = current_.text == "-";
      const size_t pos = current_.position;
      Advance();
      auto operand = ParseUnary();
      if (!negate) return operand;
      auto node = std::make_unique<ExprNode>();
      node->kind = ExprNode::Kind::Unary;
      node->op = ExprOp::Negate;
      node->position = pos;
      node->height = 1 + operand->height;
      node->args.push_back(std::move(operand));
      return node;
    }
    return ParsePrimary();
  }

  std::unique_ptr<ExprNode> Literal(Value v, size_t pos) {
    auto node = std::make_unique<ExprNode>();
    node->kind = ExprNode::Kind::Literal;
    node->literal = std::move(v);
    node->position = pos;
    return node;
  }

  std::unique_ptr<ExprNode> ParsePrimary() {
    const Token t = current_;
    switch (t.kind) {
      case TokenKind::Integer: {
        Advance();
        Value v;
        // When ParseNumber refuses the digits, strtod reads them as a double. Only digits too many
        // even for a double come out infinite, and those fail below.
        if (!ParseNumber(t.text, v)) v = Value::Float(std::strtod(t.text.c_str(), nullptr));  // beyond int64
        // The number is cut to 40 characters in the message so that a very long literal does not
        // flood it.
        if (!std::isfinite(v.AsFloat())) Fail(t.position, "the number " + t.text.substr(0, 40) + " is out of range");
        return Literal(v, t.position);
      }
      case TokenKind::Float: {
        Advance();
        Value v;
        if (!ParseNumber(t.text, v) || !std::isfinite(v.AsFloat()))
          Fail(t.position, "the number " + t.text.substr(0, 40) + " is out of range");
        // The literal becomes a Float whatever kind ParseNumber returned.
        return Literal(Value::Float(v.AsFloat()), t.position);
      }
      case TokenKind::String: Advance(); return Literal(Value::Text(t.text), t.position);
      case TokenKind::QuotedName:
        // In PascalScript a double-quoted name is accepted only after a dot, so one in operand
        // position fails.
        Fail(t.position, "text in double quotes is a field name here; PascalScript text is written in single quotes");
      case TokenKind::LeftParen: {
        DepthGuard guard(*this);
        Advance();
        auto inner = ParseOr();
        if (current_.kind != TokenKind::RightParen) Fail(current_.position, "')' expected");
        Advance();
        return inner;
      }
      case TokenKind::Operator:
        // A "<" in operand position opens a bracketed reference; in any other position it is the
        // less-than operator.
        if (t.text == "<") return ParseBracketed();
        Fail(t.position, "unexpected '" + t.text + "'");
      case TokenKind::Identifier: return ParseReference();
      case TokenKind::End: Fail(t.position, "the expression ends too early");
      default: Fail(t.position, "unexpected '" + t.text + "'");
    }
  }

  // The lexer stands just after the '<' token. ReadBracketedReference consumes everything through
  // '>', and the Advance at the end then loads the token that follows.
  std::unique_ptr<ExprNode> ParseBracketed() {
    const size_t open = current_.position;
    const std::string inner = lexer_.ReadBracketedReference(open);
    auto node = std::make_unique<ExprNode>();
    node->kind = ExprNode::Kind::Name;
    node->bracketed = true;
    node->position = open;
    // Split at dots outside quotes; quotes around a part are dropped.
    std::string part;
    char quote = 0;
    for (char c : inner) {
      if (quote) {
        if (c == quote) quote = 0;
        else part += c;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '.') {
        // <Orders."Amount"> gives the parts Orders and Amount, while <"a.b"> stays one part, a.b,
        // because its dot is inside quotes.
        node->parts.push_back(Trimmed(part));
        part.clear();
      } else {
        part += c;
      }
    }
    node->parts.push_back(Trimmed(part));
    for (const std::string& p : node->parts)
      if (p.empty()) Fail(open, "empty name in <" + inner + ">");
    Advance();
    return node;
  }

  // Only spaces are trimmed, not tabs.
  static std::string Trimmed(const std::string& s) {
    size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
  }

  std::unique_ptr<ExprNode> ParseReference() {
    const Token t = current_;
    Advance();
    // true, false, null and nil become literals in any letter case before the call and name checks
    // run.
    if (EqualsIgnoreCase(t.text, "true")) return Literal(Value::Boolean(true), t.position);
    if (EqualsIgnoreCase(t.text, "false")) return Literal(Value::Boolean(false), t.position);
    if (EqualsIgnoreCase(t.text, "null") || EqualsIgnoreCase(t.text, "nil")) return Literal(Value(), t.position);
    // An operator keyword in operand position, as in "and 1", means its left operand is missing.
    static const char* const kReserved[] = {"and", "or", "not", "xor", "div", "mod"};
    for (const char* word : kReserved)
      if (EqualsIgnoreCase(t.text, word)) Fail(t.position, "'" + t.text + "' needs an operand before it");
    if (current_.kind == TokenKind::LeftParen) {
      DepthGuard guard(*this);
      auto node = std::make_unique<ExprNode>();
      node->kind = ExprNode::Kind::Call;
      // The name is stored upper case, the form IsAggregateFunction compares against.
      node->function = UpperAscii(t.text);
      node->position = t.position;
      Advance();
      if (current_.kind != TokenKind::RightParen) {
        while (true) {
          node->args.push_back(ParseOr());
          // A call is one level taller than its tallest argument and is checked against the same
          // limit as binary nodes.
          node->height = std::max(node->height, 1 + node->args.back()->height);
          if (node->height > kMaxDepth) Fail(node->position, "the expression is nested too deeply");
          if (current_.kind == TokenKind::Comma) {
            Advance();
            continue;
          }
          if (current_.kind != TokenKind::RightParen) Fail(current_.position, "',' or ')' expected");
          break;
        }
      }
      Advance();
      return node;
    }
    auto node = std::make_unique<ExprNode>();
    node->kind = ExprNode::Kind::Name;
    node->position = t.position;
    node->parts.push_back(t.text);
    while (current_.kind == TokenKind::Dot) {
      Advance();
      // String tokens are accepted after a dot because outside PascalScript the "Amount" in
      // Orders."Amount" is lexed as a String.
      if (current_.kind != TokenKind::Identifier && current_.kind != TokenKind::QuotedName &&
          current_.kind != TokenKind::String)
        Fail(current_.position, "a name is expected after '.'");
      node->parts.push_back(current_.text);
      Advance();
    }
    return node;
  }

  std::string_view text_;
  Lexer lexer_;
  Token current_;
  int depth_ = 0;
};

}  // namespace

// Matches only the upper-case names that call nodes store, so sum would not match.
bool IsAggregateFunction(const std::string& name) {
  return name == "SUM" || name == "COUNT" || name == "AVG" || name == "MIN" || name == "MAX";
}

bool IsPascalScript(std::string_view script_language) { return EqualsIgnoreCase(script_language, "PascalScript"); }

// Each call uses a new Parser, so no depth or lookahead carries over between expressions.
std::unique_ptr<ExprNode> ParseExpression(std::string_view text, bool pascal_strings) {
  return Parser(text, pascal_strings).ParseAll();
}

}  // namespace rs::engine
