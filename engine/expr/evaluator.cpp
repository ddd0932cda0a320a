/*
 * Walks an expression tree recursively: Eval dispatches on the node kind, names and aggregates are
 * asked of the ExpressionContext, and other calls go to CallBuiltin. A ReportError raised by the
 * context or a builtin is rewrapped as an ExpressionError at the current node, while an
 * ExpressionError from deeper down passes through unchanged, so the innermost position is the one
 * reported. Operands run left to right before their operator, except that and/or may short-circuit
 * and IIF evaluates only the chosen branch. An Evaluator lives for one Evaluate call and holds
 * references to the context and the expression text.
 */
#include "engine/expr/evaluator.h"

#include <cmath>
#include <limits>
#include <utility>

#include "engine/expr/expression_error.h"
#include "engine/expr/functions.h"
#include "engine/expr/parser.h"
#include "engine/model/variables.h"
#include "platform/text/ascii_case.h"

namespace rs::engine {
namespace {

class Evaluator {
 public:
  // Both members are references, so the Evaluator must not outlive the caller's context or text;
  // Evaluate uses it only as a temporary.
  Evaluator(ExpressionContext& context, const std::string& text) : context_(context), text_(text) {}

  Value Eval(const ExprNode& n) {
    switch (n.kind) {
      case ExprNode::Kind::Literal: return n.literal;
      case ExprNode::Kind::Name: return EvalName(n);
      case ExprNode::Kind::Unary: return EvalUnary(n);
      case ExprNode::Kind::Binary: return EvalBinary(n);
      case ExprNode::Kind::Call: return EvalCall(n);
    }
    // Reached only for a kind value outside the enum; it yields an empty Value.
    return {};
  }

 private:
  // Every fault of evaluation ends here, so each message carries the whole expression and the byte
  // offset of the failing node.
  [[noreturn]] void Fail(const ExprNode& n, const std::string& reason) { throw ExpressionError(text_, n.position, reason); }

  Value EvalName(const ExprNode& n) {
    std::optional<Value> v;
    try {
      v = context_.ResolveName(n.parts, n.bracketed);
    } catch (const ExpressionError&) {
      throw;
    } catch (const ReportError& e) {
      Fail(n, e.what());
    }
    if (v) return std::move(*v);
    // Functions without arguments may be written without parentheses: Date, Time, Now.
    if (n.parts.size() == 1) {
      // Only a one-part name is tried as a function, so Orders.Date stays an unknown name.
      const std::string upper = UpperAscii(n.parts[0]);
      if (upper == "DATE" || upper == "TIME" || upper == "NOW") return *CallBuiltin(upper, {}, context_);
    }
    std::string name;
    // Parts are joined with dots for the message: {"Orders", "Amount"} gives Orders.Amount.
    for (const std::string& p : n.parts) name += (name.empty() ? "" : ".") + p;
    Fail(n, "unknown name \"" + name + "\"");
  }

  Value EvalUnary(const ExprNode& n) {
    const Value v = Eval(*n.args[0]);
    // On an integer, not flips every bit (not 5 gives -6); on any other kind it is logical,
    // through AsBoolean.
    if (n.op == ExprOp::Not) {
      if (v.kind() == Value::Kind::Integer) return Value::Integer(~v.AsInteger());
      return Value::Boolean(!v.AsBoolean());
    }
    switch (v.kind()) {
      // Null stays null under negation.
      case Value::Kind::Null: return v;
      case Value::Kind::Integer:
        // -INT64_MIN does not fit in 64 bits, so that one value becomes the float
        // 9223372036854775808.
        if (v.AsInteger() == std::numeric_limits<int64_t>::min()) return Value::Float(-v.AsFloat());
        return Value::Integer(-v.AsInteger());
      case Value::Kind::Decimal: return Value::FromDecimal({-v.AsDecimal().units});
      case Value::Kind::Float:
      // A boolean negates through AsFloat and gives a float.
      case Value::Kind::Boolean: return Value::Float(-v.AsFloat());
      // Text, dates and every other kind not handled above fail.
      default: Fail(n, std::string("cannot negate a ") + KindName(v.kind()) + " value");
    }
  }

  // Booleans and null pass into arithmetic without parsing and are read through AsInteger,
  // AsDecimal or AsFloat.
  static bool IsNumberLike(const Value& v) {
    return v.IsNumeric() || v.kind() == Value::Kind::Boolean || v.kind() == Value::Kind::Null;
  }

  Value Arithmetic(const ExprNode& n, const Value& a, const Value& b) {
    const ExprOp op = n.op;
    // Text joins with +; any other operator needs numbers (or dates).
    if (op == ExprOp::Add && (a.IsText() || b.IsText())) return Value::Text(a.AsText() + b.AsText());
    // A date plus a number, in either order, is a date shifted by that many days, and date minus
    // date is a float count of days; number minus date and any other operator fall through to the
    // plain arithmetic below, where the result is a float.
    const bool a_date = a.kind() == Value::Kind::DateTime, b_date = b.kind() == Value::Kind::DateTime;
    if (a_date || b_date) {
      if (op == ExprOp::Add && !(a_date && b_date)) return Value::Date({a.AsFloat() + b.AsFloat()});
      if (op == ExprOp::Subtract) {
        if (a_date && b_date) return Value::Float(a.AsFloat() - b.AsFloat());
        if (a_date) return Value::Date({a.AsFloat() - b.AsFloat()});
      }
    }
    // Text that parses as a number takes part as that number, so '12' * 2 multiplies while '12' +
    // 2 has already been joined as text; other text fails.
    auto numeric = [&](const Value& v) {
      if (IsNumberLike(v) || v.kind() == Value::Kind::DateTime) return v;
      Value parsed;
      if (v.IsText() && ParseNumber(v.Bytes(), parsed)) return parsed;
      Fail(n, std::string("a number is needed, not the ") + KindName(v.kind()) + " value \"" + v.AsText().substr(0, 40) + "\"");
    };
    const Value x = numeric(a), y = numeric(b);
    // ints holds when both sides are integer, boolean or null; decimals holds when both are
    // decimal, integer or null and ints does not, so at least one side is a decimal. A float or a
    // date on either side makes both false.
    const bool ints = (x.kind() == Value::Kind::Integer || x.kind() == Value::Kind::Boolean || x.IsNull()) &&
                      (y.kind() == Value::Kind::Integer || y.kind() == Value::Kind::Boolean || y.IsNull());
    const bool decimals = !ints && (x.kind() == Value::Kind::Decimal || x.kind() == Value::Kind::Integer || x.IsNull()) &&
                          (y.kind() == Value::Kind::Decimal || y.kind() == Value::Kind::Integer || y.IsNull());
    switch (op) {
      case ExprOp::Add:
      case ExprOp::Subtract:
      case ExprOp::Multiply: {
        if (ints) {
          int64_t r;
          const int64_t p = x.AsInteger(), q = y.AsInteger();
          const bool overflow = op == ExprOp::Add        ? __builtin_add_overflow(p, q, &r)
                                : op == ExprOp::Subtract ? __builtin_sub_overflow(p, q, &r)
                                                         : __builtin_mul_overflow(p, q, &r);
          // An overflowing integer result falls through to the float result below.
          if (!overflow) return Value::Integer(r);
        } else if (decimals && op != ExprOp::Multiply) {
          // Decimals add and subtract exactly on their units; an overflow falls through to the
          // float result below.
          int64_t r;
          const int64_t p = x.AsDecimal().units, q = y.AsDecimal().units;
          if (!(op == ExprOp::Add ? __builtin_add_overflow(p, q, &r) : __builtin_sub_overflow(p, q, &r)))
            return Value::FromDecimal({r});
        } else if (decimals) {
          // A decimal product goes through doubles and Decimal::FromDouble, so it is only as exact
          // as a double.
          return Value::FromDecimal(Decimal::FromDouble(x.AsFloat() * y.AsFloat()));
        }
        const double p = x.AsFloat(), q = y.AsFloat();
        return Value::Float(op == ExprOp::Add ? p + q : op == ExprOp::Subtract ? p - q : p * q);
      }
      case ExprOp::Divide: {
        // Division always gives a float, even for 6 / 3.
        if (y.AsFloat() == 0) Fail(n, "division by zero");
        return Value::Float(x.AsFloat() / y.AsFloat());
      }
      case ExprOp::IntDivide:
      case ExprOp::Modulo: {
        // div and mod work on AsInteger of each side and truncate toward zero as C++ does: -7 div
        // 2 is -3 and -7 mod 2 is -1.
        const int64_t p = x.AsInteger(), q = y.AsInteger();
        if (q == 0) Fail(n, "division by zero");
        // The one quotient that leaves 64 bits turns into a float, as every other overflow does.
        if (p == std::numeric_limits<int64_t>::min() && q == -1)
          return op == ExprOp::Modulo ? Value::Integer(0) : Value::Float(-static_cast<double>(p));
        return Value::Integer(op == ExprOp::IntDivide ? p / q : p % q);
      }
      // Operators without an arithmetic meaning give an empty Value.
      default: return {};
    }
  }

  // Returns -1, 0 or 1. The rules are tried in order: nulls, text against text, text against
  // another kind, then exact integer or decimal pairs, then doubles.
  static int Compare(const Value& a, const Value& b) {
    if (a.IsNull() && b.IsNull()) return 0;
    if (a.IsNull() || b.IsNull()) {
      // Null compares as what it is in arithmetic: 0 against numbers (and dates), '' against
      // text, so that "<amount> < 0" agrees with "<amount> + 0 < 0" for a missing amount.
      const Value& other = a.IsNull() ? b : a;
      const Value stand_in = other.IsText() || other.kind() == Value::Kind::Blob ? Value::Text("") : Value::Integer(0);
      return a.IsNull() ? Compare(stand_in, b) : Compare(a, stand_in);
    }
    // Text against text compares bytes, so case counts: 'B' sorts before 'a'.
    if (a.IsText() && b.IsText()) return a.Bytes().compare(b.Bytes()) < 0 ? -1 : (a.Bytes() == b.Bytes() ? 0 : 1);
    if (a.IsText() || b.IsText()) {
      const Value& t = a.IsText() ? a : b;
      const Value& other = a.IsText() ? b : a;
      // A date against ISO date text ('2024-01-31') compares as dates.
      if (other.kind() == Value::Kind::DateTime) {
        // x and y keep the original sides: for '2024-01-31' < a date, x is the parsed text and y
        // the date.
        if (const auto date = ParseIsoDateTime(t.Bytes())) {
          const double x = a.IsText() ? date->days : a.AsFloat(), y = a.IsText() ? b.AsFloat() : date->days;
          return x < y ? -1 : (x == y ? 0 : 1);
        }
      }
      // A text compared with a number compares as a number when it is one, else as text.
      Value n;
      // When the text is no number, both sides are compared as their texts.
      if (!ParseNumber(t.Bytes(), n)) {
        const std::string x = a.AsText(), y = b.AsText();
        return x < y ? -1 : (x == y ? 0 : 1);
      }
      return a.IsText() ? Compare(n, b) : Compare(a, n);
    }
    if (a.kind() == Value::Kind::Integer && b.kind() == Value::Kind::Integer)
      return a.AsInteger() < b.AsInteger() ? -1 : (a.AsInteger() == b.AsInteger() ? 0 : 1);
    if (a.kind() == Value::Kind::Decimal && b.kind() == Value::Kind::Decimal)
      return a.AsDecimal().units < b.AsDecimal().units ? -1 : (a.AsDecimal().units == b.AsDecimal().units ? 0 : 1);
    // Mixed kinds (integer against decimal or float, booleans, dates) compare as doubles.
    const double x = a.AsFloat(), y = b.AsFloat();
    return x < y ? -1 : (x == y ? 0 : 1);
  }

  Value EvalBinary(const ExprNode& n) {
    if (n.op == ExprOp::And || n.op == ExprOp::Or) {
      const Value a = Eval(*n.args[0]);
      // Integers combine bitwise (Pascal); everything else short-circuits as truth values.
      if (a.kind() == Value::Kind::Integer) {
        // With an integer on the left the right side always runs, without short-circuit; when it
        // is no integer, both sides are taken as truth values.
        const Value b = Eval(*n.args[1]);
        if (b.kind() == Value::Kind::Integer)
          return Value::Integer(n.op == ExprOp::And ? (a.AsInteger() & b.AsInteger()) : (a.AsInteger() | b.AsInteger()));
        return Value::Boolean(n.op == ExprOp::And ? a.AsBoolean() && b.AsBoolean() : a.AsBoolean() || b.AsBoolean());
      }
      // Otherwise the right side runs only when needed: in false and X, X is never evaluated, so
      // its errors never surface.
      if (n.op == ExprOp::And && !a.AsBoolean()) return Value::Boolean(false);
      if (n.op == ExprOp::Or && a.AsBoolean()) return Value::Boolean(true);
      return Value::Boolean(Eval(*n.args[1]).AsBoolean());
    }
    const Value a = Eval(*n.args[0]);
    const Value b = Eval(*n.args[1]);
    switch (n.op) {
      case ExprOp::Xor:
        // Bitwise on two integers, like and, or and not (Pascal); truth values otherwise.
        if (a.kind() == Value::Kind::Integer && b.kind() == Value::Kind::Integer)
          return Value::Integer(a.AsInteger() ^ b.AsInteger());
        return Value::Boolean(a.AsBoolean() != b.AsBoolean());
      // Comparisons all go through Compare, so '1' = 1 is true because the text parses as a
      // number.
      case ExprOp::Equal: return Value::Boolean(Compare(a, b) == 0);
      case ExprOp::NotEqual: return Value::Boolean(Compare(a, b) != 0);
      case ExprOp::Less: return Value::Boolean(Compare(a, b) < 0);
      case ExprOp::LessEqual: return Value::Boolean(Compare(a, b) <= 0);
      case ExprOp::Greater: return Value::Boolean(Compare(a, b) > 0);
      case ExprOp::GreaterEqual: return Value::Boolean(Compare(a, b) >= 0);
      default: return Arithmetic(n, a, b);
    }
  }

  Value EvalCall(const ExprNode& n) {
    // Only the chosen branch runs, so IIF(<x> = 0, 0, 1 / <x>) never divides by zero.
    if (n.function == "IIF") {
      if (n.args.size() != 3) Fail(n, "IIF needs 3 arguments (condition, value if true, value if false)");
      return Eval(*n.args[Eval(*n.args[0]).AsBoolean() ? 1 : 2]);
    }
    // Aggregate arguments are not evaluated here; the context supplies the current value for this
    // node.
    if (IsAggregateFunction(n.function)) {
      std::optional<Value> v;
      try {
        v = context_.AggregateValue(n);
      } catch (const ExpressionError&) {
        throw;
      } catch (const ReportError& e) {
        Fail(n, e.what());
      }
      if (!v) Fail(n, n.function + " can be used only in a memo of a band that totals a data band");
      return std::move(*v);
    }
    // Any other function gets all its arguments evaluated first, left to right, so a faulty
    // argument is reported before an unknown function name; a nullopt from CallBuiltin means no
    // such function.
    std::vector<Value> args;
    args.reserve(n.args.size());
    for (const auto& arg : n.args) args.push_back(Eval(*arg));
    std::optional<Value> result;
    try {
      result = CallBuiltin(n.function, args, context_);
    } catch (const ExpressionError&) {
      throw;
    } catch (const ReportError& e) {
      Fail(n, e.what());
    }
    if (!result) Fail(n, "unknown function " + n.function);
    return std::move(*result);
  }

  ExpressionContext& context_;
  const std::string& text_;
};

}  // namespace

// The Evaluator keeps no state between calls, so one tree may be evaluated many times against
// changing contexts.
Value Evaluate(const ExprNode& node, ExpressionContext& context, const std::string& expression_text) {
  return Evaluator(context, expression_text).Eval(node);
}

// The parsed tree is dropped after this one evaluation; positions in errors refer to `text`.
Value EvaluateText(const std::string& text, ExpressionContext& context, bool pascal_strings) {
  const auto tree = ParseExpression(text, pascal_strings);
  return Evaluate(*tree, context, text);
}

}  // namespace rs::engine
