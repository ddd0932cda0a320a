// Connections through SOCI with the sqlite3, postgresql and odbc backends linked in.
#pragma once

#include <memory>
#include <string>

#include "platform/database_connection.h"

namespace rs::db {

// Raises DatabaseError for an unknown backend or when the database cannot be opened.
std::unique_ptr<Connection> OpenSociConnection(const std::string& backend, const std::string& connect_string);

}  // namespace rs::db
