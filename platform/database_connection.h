// A connection to a SQL database and the typed values it hands out. The report engine runs its
// queries through this interface; SOCI implements it (database_soci.h).
// A Connection is used by one thread at a time; open one per report run.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace rs::db {

struct DbDateTime {
  int year = 1900, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  friend bool operator==(const DbDateTime&, const DbDateTime&) = default;
};

struct DbBlob {
  std::string bytes;
  friend bool operator==(const DbBlob&, const DbBlob&) = default;
};

// null, integer, float, text (UTF-8), date/time, blob, truth value
using DbValue = std::variant<std::monostate, int64_t, double, std::string, DbDateTime, DbBlob, bool>;

struct QueryParameter {
  std::string name;  // without the leading ":"
  DbValue value;
};

struct QueryResult {
  std::vector<std::string> columns;
  std::vector<std::vector<DbValue>> rows;
};

// The database's own message, prefixed with what was being done ("cannot open ...").
class DatabaseError : public std::runtime_error {
 public:
  explicit DatabaseError(const std::string& message) : std::runtime_error(message) {}
};

// Where an error text starts to tell why a database could not be reached ("cannot open the
// postgresql database: connection to server at ...", also inside a longer message), or npos.
// From there on it names hosts, ports and users: details for the operator, not for clients.
size_t FindConnectionFailure(std::string_view text);

// The rows of a running statement, handed out a batch at a time so that a long result is never
// held whole. It belongs to its connection: destroy it before the connection.
class RowCursor {
 public:
  virtual ~RowCursor() = default;
  virtual const std::vector<std::string>& Columns() const = 0;
  // Appends up to `max` rows (at least 1) to `rows`; false once the result has no rows left, and
  // from then on. Raises DatabaseError.
  virtual bool Fetch(size_t max, std::vector<std::vector<DbValue>>& rows) = 0;
};

class Connection {
 public:
  virtual ~Connection() = default;
  // Runs one statement; ":name" in the SQL marks a parameter. Parameters the SQL does not use
  // are ignored. Raises DatabaseError.
  virtual QueryResult Execute(const std::string& sql, const std::vector<QueryParameter>& parameters) = 0;
  // Runs one statement as Execute does, its rows to be fetched through the cursor. This default
  // runs Execute and hands its rows over; backends that can fetch as they go do better.
  virtual std::unique_ptr<RowCursor> OpenCursor(const std::string& sql, const std::vector<QueryParameter>& parameters);
  virtual std::string Backend() const = 0;
};

}  // namespace rs::db
