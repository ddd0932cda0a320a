// The databases of a server, read through the engine's database layer with the catalogue
// connection of the login (SQL Server: sysdatabases, PostgreSQL: pg_database).
#pragma once

#include <string>
#include <vector>

#include "app/control_window/connection_text.h"

namespace rs::gui {

// In the order the server gives them. Throws rs::db::DatabaseError when the server cannot be
// reached, std::invalid_argument for a backend without a database list (SQLite).
std::vector<std::string> ListDatabases(const DatabaseLogin& login);

}  // namespace rs::gui
