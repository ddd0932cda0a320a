// The database login the control window works with, and the connection texts made from it: the
// one the running server uses (the chosen database) and the one the database list is read
// through (the server's catalogue database). A password appears in a text only when one is
// configured; nothing here is meant for display.
#pragma once

#include <string>

namespace rs::gui {

// The backends the window can drive, by their names in the settings file.
inline constexpr const char* kBackendSqlServer = "odbc";  // SQL Server through ODBC (FreeTDS)
inline constexpr const char* kBackendPostgres = "postgresql";
inline constexpr const char* kBackendSqlite = "sqlite3";

inline constexpr const char* kDefaultUser = "SYSDBA";
inline constexpr const char* kDefaultOdbcDriver = "FreeTDS";

struct DatabaseLogin {
  std::string backend = kBackendSqlServer;
  std::string server;    // host name or address; unused for SQLite
  std::string database;  // database name; the file path for SQLite
  std::string user = kDefaultUser;
  std::string password;  // empty: none sent
  std::string odbc_driver = kDefaultOdbcDriver;
};

// "backend:text" as the server's SetDatabaseConnection takes it, for the chosen database.
std::string RunningConnection(const DatabaseLogin& login);

// The same login pointed at the catalogue database ("master" for SQL Server, "postgres" for
// PostgreSQL), in the form of RunningConnection. SQLite has no catalogue: empty.
std::string SelectionConnection(const DatabaseLogin& login);

// The SQL that lists the databases of a server, or empty when the backend has no such list.
std::string DatabaseListQuery(const std::string& backend);

}  // namespace rs::gui
