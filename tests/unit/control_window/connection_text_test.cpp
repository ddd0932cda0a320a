/*
 * Checks the connection texts built from a DatabaseLogin. The running text names the configured
 * database, while the selection text names the server's own catalogue database (master for odbc,
 * postgres for postgresql), and sqlite3 gets no selection text at all. Values holding separators
 * are braced or quoted, a password appears only when one is set, sqlite3 cannot list databases,
 * and a listing that fails keeps the password out of its message.
 */
#include "app/control_window/connection_text.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "app/control_window/database_list.h"
#include "platform/database_connection.h"

namespace rs::gui {
namespace {

// User and driver keep DatabaseLogin's defaults, which the expected texts show as SYSDBA and
// FreeTDS; the password is empty unless given.
DatabaseLogin Login(const char* backend, const char* server, const char* database, const char* password = "") {
  DatabaseLogin login;
  login.backend = backend;
  login.server = server;
  login.database = database;
  login.password = password;
  return login;
}

// In the second case a value holding ';' is braced and a '}' inside braces is doubled, so p;w}
// becomes {p;w}}}; for postgresql an empty server drops host, and a value with a blank or a quote
// is single-quoted with the quote escaped by a backslash.
TEST(ConnectionTextTest, ComposesTheRunningAndTheSelectionConnection) {
  struct Case {
    DatabaseLogin login;
    const char* running;
    const char* selection;
  } cases[] = {
      {Login("odbc", "10.0.0.5", "LEDGERDB"), "odbc:Driver=FreeTDS;Server=10.0.0.5;Database=LEDGERDB;UID=SYSDBA",
       "odbc:Driver=FreeTDS;Server=10.0.0.5;Database=master;UID=SYSDBA"},
      {Login("odbc", "db;host", "a b", "p;w}"), "odbc:Driver=FreeTDS;Server={db;host};Database={a b};UID=SYSDBA;PWD={p;w}}}",
       "odbc:Driver=FreeTDS;Server={db;host};Database=master;UID=SYSDBA;PWD={p;w}}}"},
      {Login("postgresql", "127.0.0.1", "demo"), "postgresql:host=127.0.0.1 dbname=demo user=SYSDBA",
       "postgresql:host=127.0.0.1 dbname=postgres user=SYSDBA"},
      {Login("postgresql", "", "my db", "it's"), "postgresql:dbname='my db' user=SYSDBA password='it\\'s'",
       "postgresql:dbname=postgres user=SYSDBA password='it\\'s'"},
      {Login("sqlite3", "localhost", "/srv/data/demo.sqlite", "unused"), "sqlite3:/srv/data/demo.sqlite", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RunningConnection(c.login), c.running);
    EXPECT_EQ(SelectionConnection(c.login), c.selection);
  }
}

TEST(ConnectionTextTest, NoPasswordUnlessOneIsConfigured) {
  for (const char* backend : {"odbc", "postgresql"}) {
    const DatabaseLogin login = Login(backend, "127.0.0.1", "LEDGERDB");
    for (const std::string& text : {RunningConnection(login), SelectionConnection(login)}) {
      EXPECT_EQ(text.find("PWD"), std::string::npos) << text;
      EXPECT_EQ(text.find("password"), std::string::npos) << text;
      EXPECT_EQ(text.find("plumtrees"), std::string::npos) << text;
    }
  }
}

TEST(ConnectionTextTest, DatabaseListsComeFromTheServersCatalogue) {
  EXPECT_EQ(DatabaseListQuery("odbc"), "SELECT name FROM sysdatabases");
  EXPECT_NE(DatabaseListQuery("postgresql").find("FROM pg_database"), std::string::npos);
  // sqlite3 has no server catalogue to ask, so the listing is refused with invalid_argument.
  EXPECT_THROW(ListDatabases(Login("sqlite3", "localhost", "x.sqlite")), std::invalid_argument);
}

TEST(ConnectionTextTest, AnUnreachableServerIsReportedWithoutThePassword) {
  // Nothing listens on port 1; the reason must not carry the configured password.
  setenv("PGPORT", "1", 1);
  setenv("PGCONNECT_TIMEOUT", "3", 1);
  try {
    ListDatabases(Login("postgresql", "127.0.0.1", "demo", "secret-pw"));
    ADD_FAILURE() << "the list came from a server that is not there";
  } catch (const db::DatabaseError& e) {
    EXPECT_EQ(std::string(e.what()).find("secret-pw"), std::string::npos) << e.what();
  }
  // ADD_FAILURE does not leave the test, so the variables are unset on both paths and later tests
  // see no leftover port.
  unsetenv("PGPORT");
  unsetenv("PGCONNECT_TIMEOUT");
}

}  // namespace
}  // namespace rs::gui
