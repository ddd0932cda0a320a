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

// SOCI's parser of date texts, exported by its core library but declared in no installed header:
// SQLite rows read past SOCI parse their dates with it, so that they come out as through SOCI.
namespace soci::details {
void parse_std_tm(char const* buf, std::tm& t);
}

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
// backends, truth values as integers, and SQLite columns take their type from each value
// (kSqliteNumber: a column SOCI reads as a floating-point number, whose values are numbers
// unless a row holds text there, which SQLite allows and which must not read as 0).
enum class ColumnText { kAsIs, kPostgresBytea, kOdbcHex, kBoolean, kSqliteValue, kSqliteNumber };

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
    else if (type == soci::dt_double)
      texts[i] = ColumnText::kSqliteNumber;
  }
  return texts;
}

std::string BlobOf(sqlite_api::sqlite3_stmt* stmt, int column) {
  const auto* bytes = static_cast<const char*>(sqlite_api::sqlite3_column_blob(stmt, column));
  return std::string(bytes ? bytes : "", static_cast<std::size_t>(sqlite_api::sqlite3_column_bytes(stmt, column)));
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

// How the SQLite rows after the first are read straight from the statement: each column as
// ReadColumn reads SOCI's copy of it, for the type SOCI described it with.
enum class SqliteRead { kStored, kTruth, kNumber, kText, kDate, kBlob };

std::optional<std::vector<SqliteRead>> SqliteReads(const soci::row& row, const std::vector<ColumnText>& texts) {
  std::vector<SqliteRead> reads;
  for (std::size_t i = 0; i < row.size(); ++i) {
    if (texts[i] == ColumnText::kSqliteValue) {
      reads.push_back(SqliteRead::kStored);
    } else if (texts[i] == ColumnText::kBoolean) {
      reads.push_back(SqliteRead::kTruth);
    } else if (texts[i] == ColumnText::kSqliteNumber) {
      reads.push_back(SqliteRead::kNumber);
    } else if (texts[i] != ColumnText::kAsIs) {
      return std::nullopt;
    } else {
      switch (row.get_properties(i).get_data_type()) {
        case soci::dt_string:
        case soci::dt_xml: reads.push_back(SqliteRead::kText); break;
        case soci::dt_date: reads.push_back(SqliteRead::kDate); break;
        case soci::dt_blob: reads.push_back(SqliteRead::kBlob); break;
        default: return std::nullopt;
      }
    }
  }
  return reads;
}

// The SQLite statement under SOCI's, when it stands on a row (SOCI has stepped to the first).
RS_NO_VPTR_CHECK sqlite_api::sqlite3_stmt* SqliteStatementOnRow(soci::statement& st) {
  auto* backend = static_cast<soci::sqlite3_statement_backend*>(st.get_backend());
  sqlite_api::sqlite3_stmt* stmt = backend->stmt_;
  return stmt && backend->databaseReady_ && sqlite_api::sqlite3_data_count(stmt) > 0 ? stmt : nullptr;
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

// A column of the SQLite statement's current row as ReadColumn gives it through SOCI: dates are
// parsed from their text by SOCI's own parser, so that they come out (or fail) the same.
DbValue ReadSqliteColumn(sqlite_api::sqlite3_stmt* stmt, int column, SqliteRead how) {
  const int type = sqlite_api::sqlite3_column_type(stmt, column);
  if (type == SQLITE_NULL) return {};
  auto text = [&] {
    const auto* chars = reinterpret_cast<const char*>(sqlite_api::sqlite3_column_text(stmt, column));
    return std::string(chars ? chars : "", static_cast<std::size_t>(sqlite_api::sqlite3_column_bytes(stmt, column)));
  };
  switch (how) {
    case SqliteRead::kStored:
    case SqliteRead::kTruth:
    case SqliteRead::kNumber: {
      DbValue stored;
      if (type == SQLITE_INTEGER) stored = static_cast<int64_t>(sqlite_api::sqlite3_column_int64(stmt, column));
      else if (type == SQLITE_FLOAT) stored = sqlite_api::sqlite3_column_double(stmt, column);
      else if (type == SQLITE_TEXT) stored = text();
      else if (type == SQLITE_BLOB) stored = DbBlob{BlobOf(stmt, column)};
      if (how == SqliteRead::kTruth) return Truth(std::move(stored));
      // An integer in a NUMERIC or REAL column stays the floating-point number the column reads as.
      if (const auto* whole = std::get_if<int64_t>(&stored); whole && how == SqliteRead::kNumber)
        return static_cast<double>(*whole);
      return stored;
    }
    case SqliteRead::kText: return text();
    case SqliteRead::kBlob: return DbBlob{BlobOf(stmt, column)};
    case SqliteRead::kDate: {
      std::tm t{};
      soci::details::parse_std_tm(text().c_str(), t);
      return DbDateTime{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
    }
  }
  return {};
}

DbValue ReadColumn(soci::statement& st, const soci::row& row, std::size_t i, ColumnText how, bool sqlite) {
  if (sqlite && (how == ColumnText::kSqliteValue || how == ColumnText::kBoolean || how == ColumnText::kSqliteNumber)) {
    if (std::optional<DbValue> stored = SqliteStoredValue(st, i)) {
      if (how == ColumnText::kBoolean) return Truth(std::move(*stored));
      // An integer in a NUMERIC or REAL column stays the floating-point number the column reads as.
      if (const auto* whole = std::get_if<int64_t>(&*stored); whole && how == ColumnText::kSqliteNumber)
        return static_cast<double>(*whole);
      return *stored;
    }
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

// SOCI's and the backends' errors as DatabaseError.
template <typename F>
auto Guarded(F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const DatabaseError&) {
    throw;
  } catch (const std::exception& e) {
    throw DatabaseError(e.what());
  }
}

// A statement running on a session, its rows read one at a time as they are fetched.
class SociCursor final : public RowCursor {
 public:
  SociCursor(soci::session& session, const std::string& backend, const std::string& sql,
             const std::vector<QueryParameter>& parameters)
      : st_(session), sqlite_(backend == "sqlite3") {
    st_.alloc();
    st_.prepare(sql);
    Bind(sql, parameters, backend);
    st_.exchange(soci::into(row_));
    st_.define_and_bind();
    has_row_ = st_.execute(true);
    // Without rows the column names are still known when the statement described them.
    for (std::size_t i = 0; i < row_.size(); ++i) columns_.push_back(row_.get_properties(i).get_name());
    if (has_row_)
      column_texts_ = backend == "postgresql" ? PostgresColumnTexts(st_, row_.size())
                      : backend == "odbc"     ? OdbcColumnTexts(st_, row_.size())
                      : sqlite_               ? SqliteColumnTexts(st_, row_)
                                              : std::vector<ColumnText>(row_.size(), ColumnText::kAsIs);
    if (sqlite_ && has_row_) {
      if (auto reads = SqliteReads(row_, column_texts_)) {
        sqlite_stmt_ = SqliteStatementOnRow(st_);
        sqlite_reads_ = std::move(*reads);
      }
    }
  }

  SociCursor(const SociCursor&) = delete;  // the statement holds the row's and values' addresses
  SociCursor& operator=(const SociCursor&) = delete;

  const std::vector<std::string>& Columns() const override { return columns_; }

  bool Fetch(size_t max, std::vector<std::vector<DbValue>>& rows) override {
    if (!has_row_) return false;
    if (sqlite_stmt_) return Guarded([&] { return FetchSqlite(max, rows); });
    return Guarded([&] {
      for (size_t n = 0; n < std::max<size_t>(max, 1) && has_row_; ++n) {
        std::vector<DbValue> values;
        values.reserve(row_.size());
        for (std::size_t i = 0; i < row_.size(); ++i) values.push_back(ReadColumn(st_, row_, i, column_texts_[i], sqlite_));
        rows.push_back(std::move(values));
        has_row_ = st_.fetch();
      }
      return true;
    });
  }

 private:
  // SQLite rows are stepped and read here, from the statement SOCI prepared and executed, instead
  // of through SOCI's copy of every value into its row: the same values at a fraction of the cost.
  bool FetchSqlite(size_t max, std::vector<std::vector<DbValue>>& rows) {
    for (size_t n = 0; n < std::max<size_t>(max, 1) && has_row_; ++n) {
      std::vector<DbValue> values;
      values.reserve(sqlite_reads_.size());
      for (std::size_t i = 0; i < sqlite_reads_.size(); ++i)
        values.push_back(ReadSqliteColumn(sqlite_stmt_, static_cast<int>(i), sqlite_reads_[i]));
      rows.push_back(std::move(values));
      const int rc = sqlite_api::sqlite3_step(sqlite_stmt_);
      if (rc == SQLITE_ROW) continue;
      has_row_ = false;
      if (rc != SQLITE_DONE) throw DatabaseError(sqlite_api::sqlite3_errmsg(sqlite_api::sqlite3_db_handle(sqlite_stmt_)));
    }
    return true;
  }

  void Bind(const std::string& sql, const std::vector<QueryParameter>& parameters, const std::string& backend) {
    for (const QueryParameter& p : parameters) {
      if (!UsesParameter(sql, p.name)) continue;
      if (std::holds_alternative<std::monostate>(p.value)) {
        texts_.emplace_back();
        indicators_.push_back(soci::i_null);
        st_.exchange(soci::use(texts_.back(), indicators_.back(), p.name));
      } else if (auto* i = std::get_if<int64_t>(&p.value)) {
        integers_.push_back(*i);
        st_.exchange(soci::use(integers_.back(), p.name));
      } else if (auto* truth = std::get_if<bool>(&p.value)) {
        integers_.push_back(*truth ? 1 : 0);
        st_.exchange(soci::use(integers_.back(), p.name));
      } else if (auto* d = std::get_if<double>(&p.value)) {
        floats_.push_back(*d);
        st_.exchange(soci::use(floats_.back(), p.name));
      } else if (auto* s = std::get_if<std::string>(&p.value)) {
        texts_.push_back(*s);
        st_.exchange(soci::use(texts_.back(), p.name));
      } else if (auto* t = std::get_if<DbDateTime>(&p.value); t && backend == "sqlite3") {
        // SQLite has no date type: dates are ISO text, and a DATE column holds the date alone,
        // so a value without a time of day must compare as "YYYY-MM-DD" to match it.
        texts_.push_back(IsoText(*t));
        st_.exchange(soci::use(texts_.back(), p.name));
      } else if (auto* t = std::get_if<DbDateTime>(&p.value)) {
        std::tm tm{};
        tm.tm_year = t->year - 1900;
        tm.tm_mon = t->month - 1;
        tm.tm_mday = t->day;
        tm.tm_hour = t->hour;
        tm.tm_min = t->minute;
        tm.tm_sec = t->second;
        times_.push_back(tm);
        st_.exchange(soci::use(times_.back(), p.name));
      } else if (auto* b = std::get_if<DbBlob>(&p.value)) {
        texts_.push_back(b->bytes);
        st_.exchange(soci::use(texts_.back(), p.name));
      }
    }
  }

  // SOCI binds by reference: the bound values stay put while the statement runs.
  std::deque<long long> integers_;
  std::deque<double> floats_;
  std::deque<std::string> texts_;
  std::deque<std::tm> times_;
  std::deque<soci::indicator> indicators_;
  soci::row row_;
  soci::statement st_;
  bool sqlite_ = false;
  bool has_row_ = false;
  std::vector<std::string> columns_;
  std::vector<ColumnText> column_texts_;
  sqlite_api::sqlite3_stmt* sqlite_stmt_ = nullptr;  // set when the rows are read past SOCI
  std::vector<SqliteRead> sqlite_reads_;
};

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
    QueryResult result;
    // Not through OpenCursor, which reads the whole result through this for ODBC.
    auto cursor = Guarded([&] { return std::make_unique<SociCursor>(session_, backend_, sql, parameters); });
    while (cursor->Fetch(4096, result.rows)) {
    }
    result.columns = cursor->Columns();
    return result;
  }

  // SQLite steps through the result as it is fetched, and the PostgreSQL backend has the whole
  // result at hand once the statement ran; either lets other statements run on the connection
  // meanwhile (a detail query for each master row). Many ODBC drivers refuse a statement while
  // another one still has results to fetch: there the result is read whole first.
  std::unique_ptr<RowCursor> OpenCursor(const std::string& sql, const std::vector<QueryParameter>& parameters) override {
    if (backend_ == "odbc") return Connection::OpenCursor(sql, parameters);
    return Guarded([&] { return std::make_unique<SociCursor>(session_, backend_, sql, parameters); });
  }

 private:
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
