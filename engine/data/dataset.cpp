#include "engine/data/dataset.h"

#include <cmath>

#include "engine/expr/formatting.h"
#include "engine/model/query.h"
#include "engine/model/variables.h"
#include "engine/report_error.h"
#include "platform/database_connection.h"
#include "platform/text/ascii_case.h"

namespace rs::engine {
namespace {

Value FromDb(const db::DbValue& v) {
  if (auto* i = std::get_if<int64_t>(&v)) return Value::Integer(*i);
  if (auto* truth = std::get_if<bool>(&v)) return Value::Boolean(*truth);
  if (auto* d = std::get_if<double>(&v)) return Value::Float(*d);
  if (auto* s = std::get_if<std::string>(&v)) return Value::Text(*s);
  if (auto* t = std::get_if<db::DbDateTime>(&v))
    return Value::Date(FromCivil({t->year, t->month, t->day, t->hour, t->minute, t->second}));
  if (auto* b = std::get_if<db::DbBlob>(&v)) return Value::FromBlob(b->bytes);
  return {};
}

[[noreturn]] void BadParameter(const std::string& query, const std::string& name, const Value& v, const char* type) {
  throw ReportError("query " + query + ": parameter " + name + ": \"" + v.AsText().substr(0, 40) + "\" is not " + type);
}

// A value as the parameter's declared type. Text that does not read as that type is an error
// naming the parameter, not a 0 or an 1899 date that silently selects nothing.
db::DbValue ToDb(const Value& v, TfrxParamType type, const std::string& query, const std::string& name) {
  if (v.IsNull()) return std::monostate{};
  const auto number = [&](const char* what) {
    if (!v.IsText()) return v;
    Value n;
    std::string_view t = v.Bytes();
    while (!t.empty() && static_cast<unsigned char>(t.front()) <= ' ') t.remove_prefix(1);
    while (!t.empty() && static_cast<unsigned char>(t.back()) <= ' ') t.remove_suffix(1);
    if (!ParseNumber(t, n)) BadParameter(query, name, v, what);
    return n;
  };
  switch (type) {
    case TfrxParamType::ptString: return v.AsText();
    case TfrxParamType::ptInteger: {
      const Value n = number("a whole number");
      if (n.kind() == Value::Kind::Float || n.kind() == Value::Kind::Decimal) {
        const double d = n.AsFloat();
        if (d != std::floor(d) || std::fabs(d) > 9.2e18) BadParameter(query, name, v, "a whole number");
      }
      return n.AsInteger();
    }
    case TfrxParamType::ptFloat: return number("a number").AsFloat();
    case TfrxParamType::ptDate: {
      DateTime when;
      if (v.IsText()) {
        const std::string text = v.AsText();
        if (const auto parsed = ParseIsoDateTime(text)) when = *parsed;
        else if (!ParseShortDate(text, when)) BadParameter(query, name, v, "a date (YYYY-MM-DD)");
      } else {
        when = v.AsDateTime();
      }
      const CivilDateTime c = ToCivil(when);
      return db::DbDateTime{c.year, c.month, c.day, c.hour, c.minute, c.second};
    }
    case TfrxParamType::ptAuto: break;
  }
  switch (v.kind()) {
    case Value::Kind::Boolean: return static_cast<int64_t>(v.AsBoolean());
    case Value::Kind::Integer: return v.AsInteger();
    case Value::Kind::Float:
    case Value::Kind::Decimal: return v.AsFloat();
    case Value::Kind::DateTime: {
      // Dates go to the database as ISO text: every backend compares that correctly with its
      // date columns, and SQLite stores dates as such text.
      return FormatIsoDateTime(v.AsDateTime());
    }
    case Value::Kind::Blob: return db::DbBlob{v.Bytes()};
    default: return v.AsText();
  }
}

}  // namespace

void DataSet::SetRows(std::vector<std::string> columns, std::vector<std::vector<Value>> rows) {
  columns_ = std::move(columns);
  rows_ = std::move(rows);
  cursor_ = 0;
  active_ = true;
}

void DataSet::Close() {
  rows_.clear();
  rows_.shrink_to_fit();
  cursor_ = 0;
  active_ = false;
}

int DataSet::FieldIndex(std::string_view field) const {
  for (size_t i = 0; i < columns_.size(); ++i)
    if (EqualsIgnoreCase(columns_[i], field)) return static_cast<int>(i);
  return -1;
}

Value DataSet::FieldValue(std::string_view field) const {
  const int i = FieldIndex(field);
  if (i < 0) throw ReportError("dataset " + name_ + " has no field \"" + std::string(field) + "\"");
  if (cursor_ >= rows_.size()) return {};
  return rows_[cursor_][static_cast<size_t>(i)];
}

void OpenQuery(DataSet& dataset, const TfrxQuery& query, db::Connection& connection,
               const std::vector<QueryParameterValue>& parameters) {
  std::vector<db::QueryParameter> bound;
  for (const QueryParameterValue& p : parameters) {
    TfrxParamType type = TfrxParamType::ptAuto;
    for (const auto& child : query.Children())
      if (auto* param = dynamic_cast<const TfrxQueryParam*>(child.get()); param && param->Name == p.name)
        type = param->DataType;
    bound.push_back({p.name, ToDb(p.value, type, query.Name, p.name)});
  }
  db::QueryResult result;
  try {
    result = connection.Execute(query.SQL, bound);
  } catch (const std::exception& e) {
    throw ReportError("query " + query.Name + ": " + e.what());
  }
  std::vector<std::vector<Value>> rows;
  rows.reserve(result.rows.size());
  for (const auto& row : result.rows) {
    std::vector<Value> values;
    values.reserve(row.size());
    for (const auto& v : row) values.push_back(FromDb(v));
    rows.push_back(std::move(values));
  }
  dataset.SetRows(std::move(result.columns), std::move(rows));
}

}  // namespace rs::engine
