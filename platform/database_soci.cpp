#include "platform/database_soci.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <deque>
#include <optional>

#include <soci/odbc/soci-odbc.h>
#include <soci/postgresql/soci-postgresql.h>
#include <soci/soci.h>
#include <soci/sqlite3/soci-sqlite3.h>

#include "platform/binary_column_text.h"
#include "platform/text/ascii_case.h"

namespace rs::db {
namespace {

const std::string kCannotOpen = "cannot open the ";

bool UsesParameter(const std::string& sql, const std::string& name) {
  const std::string marker = ":" + name;
  for (size_t pos = sql.find(marker); pos != std::string::npos; pos = sql.find(marker, pos + 1)) {
    const size_t end = pos + marker.size();
    const bool word_end = end == sql.size() || !(std::isalnum(static_cast<unsigned char>(sql[end])) || sql[end] == '_');
    const bool not_cast = pos == 0 || sql[pos - 1] != ':';  // "x::int" is a cast, not a parameter
    if (word_end && not_cast) return true;
  }
  return false;
}

// The backends' statement classes are reached by downcast to read their result descriptions.
// SOCI's libraries do not export their type information, which UndefinedBehaviorSanitizer's
// check of such casts needs to link: the two functions that cast go without that check.
#define RS_NO_VPTR_CHECK __attribute__((no_sanitize("vptr")))

// How a column must be read beyond what SOCI describes: binary columns come as text from some
// backends, truth values as integers, and SQLite columns take their type from each value.
enum class ColumnText { kAsIs, kPostgresBytea, kOdbcHex, kBoolean, kSqliteValue };

bool DeclaresBoolean(const std::string& declared) {
  return EqualsIgnoreCase(declared, "BOOLEAN") || EqualsIgnoreCase(declared, "BOOL");
}

// Which columns of a PostgreSQL result are bytea: SOCI reads them as text ("\x89504e...").
RS_NO_VPTR_CHECK std::vector<ColumnText> PostgresColumnTexts(soci::statement& st, std::size_t columns) {
  constexpr Oid kBooleanOid = 16;
  constexpr Oid kByteaOid = 17;
  std::vector<ColumnText> texts(columns, ColumnText::kAsIs);
  auto* backend = static_cast<soci::postgresql_statement_backend*>(st.get_backend());
  const PGresult* result = backend->result_.get_result();
  if (!result) return texts;
  for (std::size_t i = 0; i < columns && static_cast<int>(i) < PQnfields(result); ++i)
    if (PQftype(result, static_cast<int>(i)) == kByteaOid) texts[i] = ColumnText::kPostgresBytea;
    else if (PQftype(result, static_cast<int>(i)) == kBooleanOid) texts[i] = ColumnText::kBoolean;
  return texts;
}

// SQLite types values, not columns: SOCI reads a computed column (COUNT(*), qty * 2) as text and
// an INTEGER column as 32 bits. Those columns, and integer ones, are read from the statement's
// current row by each value's own storage class; BOOLEAN columns become truth values.
RS_NO_VPTR_CHECK std::vector<ColumnText> SqliteColumnTexts(soci::statement& st, const soci::row& row) {
  std::vector<ColumnText> texts(row.size(), ColumnText::kAsIs);
  auto* backend = static_cast<soci::sqlite3_statement_backend*>(st.get_backend());
  if (!backend->stmt_) return texts;
  for (std::size_t i = 0; i < row.size(); ++i) {
    const char* declared = sqlite_api::sqlite3_column_decltype(backend->stmt_, static_cast<int>(i));
    const soci::data_type type = row.get_properties(i).get_data_type();
    if (declared && DeclaresBoolean(declared)) texts[i] = ColumnText::kBoolean;
    else if (!declared || type == soci::dt_integer || type == soci::dt_long_long ||
             type == soci::dt_unsigned_long_long)
      texts[i] = ColumnText::kSqliteValue;
  }
  return texts;
}

// The value of an SQLite column as stored in the current row; nullopt when the statement has no
// current row to read (SOCI's copy is then all there is).
RS_NO_VPTR_CHECK std::optional<DbValue> SqliteStoredValue(soci::statement& st, std::size_t i) {
  auto* backend = static_cast<soci::sqlite3_statement_backend*>(st.get_backend());
  sqlite_api::sqlite3_stmt* stmt = backend->stmt_;
  if (!stmt || !backend->databaseReady_ || static_cast<int>(i) >= sqlite_api::sqlite3_data_count(stmt))
    return std::nullopt;
  const int column = static_cast<int>(i);
  switch (sqlite_api::sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER: return static_cast<int64_t>(sqlite_api::sqlite3_column_int64(stmt, column));
    case SQLITE_FLOAT: return sqlite_api::sqlite3_column_double(stmt, column);
    case SQLITE_TEXT: {
      const auto* text = reinterpret_cast<const char*>(sqlite_api::sqlite3_column_text(stmt, column));
      return std::string(text ? text : "", static_cast<std::size_t>(sqlite_api::sqlite3_column_bytes(stmt, column)));
    }
    case SQLITE_BLOB: {
      const auto* bytes = static_cast<const char*>(sqlite_api::sqlite3_column_blob(stmt, column));
      return DbBlob{std::string(bytes ? bytes : "", static_cast<std::size_t>(sqlite_api::sqlite3_column_bytes(stmt, column)))};
    }
    default: return DbValue{};
  }
}

// Which columns of an ODBC result are binary: SOCI asks the driver for characters, hex digits.
RS_NO_VPTR_CHECK std::vector<ColumnText> OdbcColumnTexts(soci::statement& st, std::size_t columns) {
  std::vector<ColumnText> texts(columns, ColumnText::kAsIs);
  auto* backend = static_cast<soci::odbc_statement_backend*>(st.get_backend());
  for (std::size_t i = 0; i < columns; ++i) {
    // SQLDescribeCol rather than SQLColAttribute: the SQLite driver reports the concise type of
    // a blob column as characters.
    SQLCHAR name[256];
    SQLSMALLINT name_length = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    if (!SQL_SUCCEEDED(SQLDescribeCol(backend->hstmt_, static_cast<SQLUSMALLINT>(i + 1), name, sizeof name,
                                      &name_length, &type, &size, &digits, &nullable)))
      continue;
    if (type == SQL_BINARY || type == SQL_VARBINARY || type == SQL_LONGVARBINARY) texts[i] = ColumnText::kOdbcHex;
    else if (type == SQL_BIT) texts[i] = ColumnText::kBoolean;  // SQL Server's bit: a truth value
  }
  return texts;
}

// A truth value from what a backend gives for a boolean column: 0/1, "t"/"f" or "true"/"false".
DbValue Truth(DbValue v) {
  if (auto* i = std::get_if<int64_t>(&v)) return *i != 0;
  if (auto* d = std::get_if<double>(&v)) return *d != 0;
  if (auto* s = std::get_if<std::string>(&v)) {
    const std::string text = LowerAscii(*s);
    if (text == "t" || text == "true" || text == "1") return true;
    if (text == "f" || text == "false" || text == "0") return false;
  }
  return v;  // anything else stays as it came
}

DbValue ReadColumn(soci::statement& st, const soci::row& row, std::size_t i, ColumnText how, bool sqlite) {
  if (sqlite && (how == ColumnText::kSqliteValue || how == ColumnText::kBoolean)) {
    if (std::optional<DbValue> stored = SqliteStoredValue(st, i))
      return how == ColumnText::kBoolean ? Truth(std::move(*stored)) : *stored;
  }
  if (row.get_indicator(i) == soci::i_null) return {};
  if (how == ColumnText::kBoolean) {
    switch (row.get_properties(i).get_data_type()) {
      case soci::dt_integer: return row.get<int>(i) != 0;
      case soci::dt_long_long: return row.get<long long>(i) != 0;
      case soci::dt_unsigned_long_long: return row.get<unsigned long long>(i) != 0;
      case soci::dt_double: return row.get<double>(i) != 0;
      case soci::dt_string: return Truth(row.get<std::string>(i));
      default: break;
    }
  }
  const soci::data_type type = row.get_properties(i).get_data_type();
  if ((how == ColumnText::kPostgresBytea || how == ColumnText::kOdbcHex) &&
      (type == soci::dt_string || type == soci::dt_blob)) {
    const std::string text = row.get<std::string>(i);
    auto bytes = how == ColumnText::kPostgresBytea ? DecodeByteaText(text) : DecodeHexBinaryText(text);
    // A driver that reports too small a column size has the value cut short in SOCI's buffer.
    if (!bytes)
      throw DatabaseError("column " + row.get_properties(i).get_name() + ": the binary value arrived cut short or " +
                          "garbled (" + std::to_string(text.size()) + " characters of text)");
    return DbBlob{std::move(*bytes)};
  }
  switch (type) {
    case soci::dt_string:
    case soci::dt_xml: return row.get<std::string>(i);
    case soci::dt_double: return row.get<double>(i);
    case soci::dt_integer: return static_cast<int64_t>(row.get<int>(i));  // 32 bits by SOCI's description
    case soci::dt_long_long: return static_cast<int64_t>(row.get<long long>(i));
    case soci::dt_unsigned_long_long: return static_cast<int64_t>(row.get<unsigned long long>(i));
    case soci::dt_date: {
      const std::tm t = row.get<std::tm>(i);
      return DbDateTime{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
    }
    case soci::dt_blob: return DbBlob{row.get<std::string>(i)};
  }
  return {};
}

std::string IsoText(const DbDateTime& t) {
  char text[32];
  if (t.hour == 0 && t.minute == 0 && t.second == 0)
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", t.year, t.month, t.day);
  else
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
  return text;
}

class SociConnection final : public Connection {
 public:
  SociConnection(const soci::backend_factory& factory, const std::string& backend, const std::string& connect)
      : backend_(backend) {
    try {
      session_.open(factory, connect);
    } catch (const std::exception& e) {
      throw DatabaseError(kCannotOpen + backend + " database: " + e.what());
    }
  }

  std::string Backend() const override { return backend_; }

  QueryResult Execute(const std::string& sql, const std::vector<QueryParameter>& parameters) override {
    try {
      return Run(sql, parameters);
    } catch (const DatabaseError&) {
      throw;
    } catch (const std::exception& e) {
      throw DatabaseError(e.what());
    }
  }

 private:
  QueryResult Run(const std::string& sql, const std::vector<QueryParameter>& parameters) {
    // SOCI binds by reference: the bound values must stay put until the statement is done.
    std::deque<long long> integers;
    std::deque<double> floats;
    std::deque<std::string> texts;
    std::deque<std::tm> times;
    std::deque<soci::indicator> indicators;

    soci::row row;
    soci::statement st(session_);
    st.alloc();
    st.prepare(sql);
    for (const QueryParameter& p : parameters) {
      if (!UsesParameter(sql, p.name)) continue;
      if (std::holds_alternative<std::monostate>(p.value)) {
        texts.emplace_back();
        indicators.push_back(soci::i_null);
        st.exchange(soci::use(texts.back(), indicators.back(), p.name));
      } else if (auto* i = std::get_if<int64_t>(&p.value)) {
        integers.push_back(*i);
        st.exchange(soci::use(integers.back(), p.name));
      } else if (auto* truth = std::get_if<bool>(&p.value)) {
        integers.push_back(*truth ? 1 : 0);
        st.exchange(soci::use(integers.back(), p.name));
      } else if (auto* d = std::get_if<double>(&p.value)) {
        floats.push_back(*d);
        st.exchange(soci::use(floats.back(), p.name));
      } else if (auto* s = std::get_if<std::string>(&p.value)) {
        texts.push_back(*s);
        st.exchange(soci::use(texts.back(), p.name));
      } else if (auto* t = std::get_if<DbDateTime>(&p.value); t && backend_ == "sqlite3") {
        // SQLite has no date type: dates are ISO text, and a DATE column holds the date alone,
        // so a value without a time of day must compare as "YYYY-MM-DD" to match it.
        texts.push_back(IsoText(*t));
        st.exchange(soci::use(texts.back(), p.name));
      } else if (auto* t = std::get_if<DbDateTime>(&p.value)) {
        std::tm tm{};
        tm.tm_year = t->year - 1900;
        tm.tm_mon = t->month - 1;
        tm.tm_mday = t->day;
        tm.tm_hour = t->hour;
        tm.tm_min = t->minute;
        tm.tm_sec = t->second;
        times.push_back(tm);
        st.exchange(soci::use(times.back(), p.name));
      } else if (auto* b = std::get_if<DbBlob>(&p.value)) {
        texts.push_back(b->bytes);
        st.exchange(soci::use(texts.back(), p.name));
      }
    }
    st.exchange(soci::into(row));
    st.define_and_bind();
    QueryResult result;
    const bool has_data = st.execute(true);
    if (!has_data) {
      // No rows: the column names are still known when the statement described them.
      for (std::size_t i = 0; i < row.size(); ++i) result.columns.push_back(row.get_properties(i).get_name());
      return result;
    }
    const bool sqlite = backend_ == "sqlite3";
    const std::vector<ColumnText> column_texts = backend_ == "postgresql" ? PostgresColumnTexts(st, row.size())
                                          : backend_ == "odbc"     ? OdbcColumnTexts(st, row.size())
                                          : sqlite                 ? SqliteColumnTexts(st, row)
                                                                   : std::vector<ColumnText>(row.size(), ColumnText::kAsIs);
    do {
      if (result.columns.empty())
        for (std::size_t i = 0; i < row.size(); ++i) result.columns.push_back(row.get_properties(i).get_name());
      std::vector<DbValue> values;
      values.reserve(row.size());
      for (std::size_t i = 0; i < row.size(); ++i) values.push_back(ReadColumn(st, row, i, column_texts[i], sqlite));
      result.rows.push_back(std::move(values));
    } while (st.fetch());
    return result;
  }

  soci::session session_;
  std::string backend_;
};

}  // namespace

std::unique_ptr<Connection> OpenSociConnection(const std::string& backend, const std::string& connect_string) {
  if (backend == "sqlite3") return std::make_unique<SociConnection>(*soci::factory_sqlite3(), backend, connect_string);
  if (backend == "postgresql")
    return std::make_unique<SociConnection>(*soci::factory_postgresql(), backend, connect_string);
  if (backend == "odbc") return std::make_unique<SociConnection>(*soci::factory_odbc(), backend, connect_string);
  throw DatabaseError("unknown database backend \"" + backend + "\" (sqlite3, postgresql or odbc)");
}

size_t FindConnectionFailure(std::string_view text) {
  size_t found = std::string_view::npos;
  for (size_t at = text.find(kCannotOpen); at != std::string_view::npos; at = text.find(kCannotOpen, at + 1)) {
    const size_t end_of_line = text.find('\n', at);
    const size_t database = text.find(" database: ", at);
    if (database != std::string_view::npos && database < end_of_line) {
      found = at;
      break;
    }
  }
  // libpq names the server it could not reach in its own words, also after a connection broke.
  for (std::string_view phrase : {"connection to server at ", "could not connect to server"})
    found = std::min(found, text.find(phrase));
  return found;
}

}  // namespace rs::db
