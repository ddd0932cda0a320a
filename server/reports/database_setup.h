// The database connection the server's reports use: registered with the platform's connection
// registry under the name that server.database.connection holds, which every report run sets as
// its connection name.
//
// Thread-safe (the registry is, and the settings kept here are guarded).
#pragma once

#include <string>

namespace rs {

// connection_spec: "sqlite3:PATH" (a relative PATH resolves against the configuration folder),
// "postgresql:CONNINFO" or "odbc:CONNECTION STRING" (the backend's own connection string).
// Empty: the demo SQLite database of the site, ..\data\demo.sqlite from the configuration folder.
// Registers it under the name of server.database.connection and returns that name. Throws
// std::invalid_argument for a connection text with another backend or without its text.
std::string RegisterServerConnection(const std::string& connection_spec);

// The name reports open the server's connection by: the current server.database.connection,
// registered afresh when a configuration reload has changed it.
std::string ServerConnectionName();

// Opens the server's connection once. Empty when the database answers; else why not. An SQLite
// file must exist already: opening would otherwise make an empty database of a mistyped name.
std::string CheckServerConnection();

}  // namespace rs
