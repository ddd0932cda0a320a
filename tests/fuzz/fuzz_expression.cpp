// Expression parser and evaluator: any text either evaluates or raises ReportError (with
// ExpressionError naming the position inside the text). The first byte picks the literal style
// and whether the input is a memo text with [expressions] or one expression.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/expr/evaluator.h"
#include "engine/expr/expression_error.h"
#include "engine/expr/formatting.h"
#include "engine/expr/text_template.h"

namespace {

using rs::engine::Value;

// A record with a few typed fields and the page numbers, as a data band would offer them.
class FuzzContext final : public rs::engine::ExpressionContext {
 public:
  std::optional<Value> ResolveName(const std::vector<std::string>& parts, bool) override {
    std::string key;
    for (const auto& p : parts) key += (key.empty() ? "" : ".") + p;
    if (key == "Orders.Amount") return Value::FromDecimal({125000});
    if (key == "Orders.Name") return Value::Text("台北 Ann");
    if (key == "Orders.Missing") return Value();
    if (key == "Orders.Count") return Value::Integer(9223372036854775807LL);
    if (key == "Orders.Ratio") return Value::Float(-1e308);
    if (key == "Orders.Date") return Value::Date(rs::engine::FromCivil({2024, 2, 29}));
    if (key == "Page#" || key == "TotalPages#" || key == "Line#") return Value::Integer(3);
    return std::nullopt;
  }
  rs::engine::DateTime Now() const override { return rs::engine::FromCivil({2024, 5, 17, 14, 30, 5}); }
};

void CheckPosition(const rs::engine::ExpressionError& e, size_t text_size) {
  if (e.position() > text_size) std::abort();  // positions point into the expression
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool pascal = data[0] & 1;
  const bool memo_text = data[0] & 2;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  FuzzContext context;
  try {
    if (memo_text) {
      const auto compiled = rs::engine::CompileText(text, "[,]", pascal);
      rs::engine::ExpandText(compiled, context, [](const Value& v) { return v.AsText(); });
    } else {
      const Value v = rs::engine::EvaluateText(text, context, pascal);
      v.AsText();
      rs::engine::TfrxDisplayFormat format;
      format.Kind = rs::engine::TfrxFormatKind::fkNumeric;
      format.FormatStr = "#,##0.00";
      rs::engine::ApplyDisplayFormat(format, v);
    }
  } catch (const rs::engine::ExpressionError& e) {
    CheckPosition(e, e.expression().size());
  } catch (const rs::engine::ReportError&) {
  }
  return 0;
}
