/*
 * Builds the "backend:text" connection strings for the three backends from one login: SQLite takes
 * the database path unchanged, PostgreSQL gets a libpq keyword list and SQL Server an ODBC
 * attribute list. Each backend escapes its values through its own helper. The running text targets
 * the chosen database, and the selection text targets the catalogue database.
 */
#include "app/control_window/connection_text.h"

namespace rs::gui {
namespace {

// A libpq conninfo value: quoted when it is empty or holds a space, quote or backslash.
std::string PostgresValue(const std::string& value) {
  // A non-empty value without a space, quote, backslash or tab goes out bare. An empty value
  // becomes a pair of quotes.
  if (!value.empty() && value.find_first_of(" '\\\t") == std::string::npos) return value;
  std::string quoted = "'";
  for (char c : value) {
    // Each quote and backslash gets a backslash before it, so O'Brien becomes 'O\'Brien'.
    if (c == '\'' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "'";
}

// An ODBC attribute value: braced when it could be read as the end of the attribute.
std::string OdbcValue(const std::string& value) {
  // Only the closing brace is doubled inside the braces, so a;b becomes {a;b} and x}y becomes
  // {x}}y}.
  if (value.find_first_of(";{}= ") == std::string::npos) return value;
  std::string braced = "{";
  for (char c : value) {
    braced += c;
    if (c == '}') braced += '}';
  }
  return braced + "}";
}

std::string Postgres(const DatabaseLogin& login, const std::string& database) {
  std::string text = "postgresql:";
  // host is left out when no server is set. Its trailing space separates it from dbname, which is
  // always written.
  if (!login.server.empty()) text += "host=" + PostgresValue(login.server) + " ";
  text += "dbname=" + PostgresValue(database);
  if (!login.user.empty()) text += " user=" + PostgresValue(login.user);
  if (!login.password.empty()) text += " password=" + PostgresValue(login.password);
  return text;
}

std::string SqlServer(const DatabaseLogin& login, const std::string& database) {
  // Driver and Server are always written, even when empty. UID and PWD are added only when the
  // login has them.
  std::string text = "odbc:Driver=" + OdbcValue(login.odbc_driver) + ";Server=" + OdbcValue(login.server) +
                     ";Database=" + OdbcValue(database);
  if (!login.user.empty()) text += ";UID=" + OdbcValue(login.user);
  if (!login.password.empty()) text += ";PWD=" + OdbcValue(login.password);
  return text;
}

}  // namespace

std::string RunningConnection(const DatabaseLogin& login) {
  if (login.backend == kBackendSqlite) return "sqlite3:" + login.database;
  if (login.backend == kBackendPostgres) return Postgres(login, login.database);
  return SqlServer(login, login.database);
}

std::string SelectionConnection(const DatabaseLogin& login) {
  if (login.backend == kBackendSqlite) return {};
  if (login.backend == kBackendPostgres) return Postgres(login, "postgres");
  return SqlServer(login, "master");
}

std::string DatabaseListQuery(const std::string& backend) {
  if (backend == kBackendPostgres) return "SELECT datname AS name FROM pg_database WHERE NOT datistemplate ORDER BY datname";
  if (backend == kBackendSqlServer) return "SELECT name FROM sysdatabases";
  return {};
}

}  // namespace rs::gui
