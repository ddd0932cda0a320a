/*
 * Keeps a dataset's rows in a RowStore; for a query it fetches them from the cursor in batches of
 * kFetchRows only when a row beyond those stored is asked for. HasRow, FieldValue and RecordCount
 * all go through FetchBatch. OpenQuery converts each parameter to the type declared on the query,
 * opens the cursor under a QueryTimer and hands it to SetCursor. Database errors from opening or
 * fetching come back as ReportError naming the query.
 */
#include "engine/data/dataset.h"

#include <cmath>

#include "engine/data/query_time.h"
#include "engine/expr/formatting.h"
#include "engine/model/query.h"
#include "engine/model/variables.h"
#include "engine/report_error.h"
#include "platform/database_connection.h"
#include "platform/text/ascii_case.h"

namespace rs::engine {
namespace {

// Only the first 40 bytes of the value go into the message.
[[noreturn]] void BadParameter(const std::string& query, const std::string& name, const Value& v, const char* type) {
  throw ReportError("query " + query + ": parameter " + name + ": \"" + v.AsText().substr(0, 40) + "\" is not " + type);
}

// A value as the parameter's declared type. Text that does not read as that type is an error
// naming the parameter, not a 0 or an 1899 date that silently selects nothing.
db::DbValue ToDb(const Value& v, TfrxParamType type, const std::string& query, const std::string& name) {
  // Null stays null whatever the declared type.
  if (v.IsNull()) return std::monostate{};
  // Non-text values pass unchanged; text is trimmed of spaces and control bytes before parsing, so
  // " 42\n" gives 42.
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
      // Rejects a fractional value or one beyond about the int64 range, so "2.5" fails while a
      // float 3.0 passes as 3.
      if (n.kind() == Value::Kind::Float || n.kind() == Value::Kind::Decimal) {
        const double d = n.AsFloat();
        if (d != std::floor(d) || std::fabs(d) > 9.2e18) BadParameter(query, name, v, "a whole number");
      }
      return n.AsInteger();
    }
    case TfrxParamType::ptFloat: return number("a number").AsFloat();
    case TfrxParamType::ptDate: {
      DateTime when;
      // The ISO form is tried first, then the short date form.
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
    // With no declared type, the value's own kind decides below.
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

// Rows come from the database this many at a time.
constexpr size_t kFetchRows = 1024;

DataSet::DataSet(std::string name) : name_(std::move(name)) {}

DataSet::~DataSet() = default;

void DataSet::SetMemoryLimit(size_t bytes, std::string folder) { rows_.SetMemoryLimit(bytes, std::move(folder)); }

// Close first drops earlier rows and any cursor, so the dataset holds only these.
void DataSet::SetRows(std::vector<std::string> columns, std::vector<std::vector<Value>> rows) {
  Close();
  columns_ = std::move(columns);
  for (const auto& row : rows) rows_.Append(row);
  active_ = true;
}

void DataSet::SetCursor(std::unique_ptr<db::RowCursor> cursor) {
  Close();
  columns_ = cursor->Columns();
  source_ = std::move(cursor);
  active_ = true;
}

void DataSet::Close() {
  source_.reset();
  rows_.Clear();
  cursor_ = 0;
  active_ = false;
}

// The method is const because rows_ and source_ are mutable; it answers whether the batch added
// any row.
bool DataSet::FetchBatch() const {
  if (!source_) return false;
  std::vector<std::vector<db::DbValue>> batch;
  bool more = false;
  try {
    batch.reserve(kFetchRows);
    const QueryTimer timer;
    more = source_->Fetch(kFetchRows, batch);
  } catch (const std::exception& e) {
    // A failed fetch drops the cursor, so later calls find no more rows instead of fetching again.
    source_.reset();
    throw ReportError("query " + name_ + ": " + e.what());
  }
  for (const auto& row : batch) rows_.Append(row);
  if (!more) source_.reset();  // all fetched: the statement is done
  return !batch.empty();
}

bool DataSet::HasRow(size_t row) const {
  // Loops because one batch may not reach the row.
  while (row >= rows_.Count())
    if (!FetchBatch()) return false;
  return true;
}

size_t DataSet::RecordCount() const {
  while (FetchBatch()) {
  }
  return rows_.Count();
}

int DataSet::FieldIndex(std::string_view field) const {
  // A linear scan; with duplicate names the first column wins.
  for (size_t i = 0; i < columns_.size(); ++i)
    if (EqualsIgnoreCase(columns_[i], field)) return static_cast<int>(i);
  return -1;
}

Value DataSet::FieldValue(std::string_view field) const {
  const int i = FieldIndex(field);
  if (i < 0) throw ReportError("dataset " + name_ + " has no field \"" + std::string(field) + "\"");
  // The field name is checked first, so an unknown field raises even past the end.
  if (!HasRow(cursor_)) return {};
  return rows_.Get(cursor_, static_cast<size_t>(i));
}

void OpenQuery(DataSet& dataset, const TfrxQuery& query, db::Connection& connection,
               const std::vector<QueryParameterValue>& parameters) {
  std::vector<db::QueryParameter> bound;
  for (const QueryParameterValue& p : parameters) {
    TfrxParamType type = TfrxParamType::ptAuto;
    // The declared type comes from a parameter child with exactly this name; the last such child
    // wins, and none leaves ptAuto.
    for (const auto& child : query.Children())
      if (auto* param = dynamic_cast<const TfrxQueryParam*>(child.get()); param && param->Name == p.name)
        type = param->DataType;
    bound.push_back({p.name, ToDb(p.value, type, query.Name, p.name)});
  }
  std::unique_ptr<db::RowCursor> cursor;
  try {
    const QueryTimer timer;
    cursor = connection.OpenCursor(query.SQL, bound);
  } catch (const std::exception& e) {
    throw ReportError("query " + query.Name + ": " + e.what());
  }
  // This runs only after a successful open, so a failed one leaves the dataset as it was.
  dataset.SetCursor(std::move(cursor));
}

}  // namespace rs::engine
