/*
 * Turns a connection spec into database settings and keeps them under a mutex. It registers them
 * with the global registry under the configured connection name. ServerConnectionName registers
 * the kept settings again when the configured name is not yet in the registry.
 * CheckServerConnection opens them once and turns failure into a message. Until
 * RegisterServerConnection runs, the kept settings have an empty backend.
 */
#include "server/reports/database_setup.h"

#include <mutex>
#include <stdexcept>

#include "platform/database_registry.h"
#include "platform/file_system.h"
#include "server/core/config.h"

namespace rs {
namespace {

constexpr const char* kDefaultDatabase = "..\\data\\demo.sqlite";

std::mutex settings_mutex;
db::ConnectionSettings server_settings;  // what the last RegisterServerConnection set up

db::ConnectionSettings ParseSpec(const std::string& spec, const std::string& config_folder) {
  if (spec.empty()) return {"sqlite3", ResolvePath(kDefaultDatabase, config_folder)};
  const size_t colon = spec.find(':');
  // Without a colon, backend and text are both empty, so the check below throws; "sqlite3:" fails
  // too because its text is empty. Only the part before the first colon is the backend:
  // "odbc:DSN=x;UID=y" keeps "DSN=x;UID=y" whole.
  const std::string backend = colon == std::string::npos ? std::string() : spec.substr(0, colon);
  const std::string text = colon == std::string::npos ? std::string() : spec.substr(colon + 1);
  if (text.empty() || (backend != "sqlite3" && backend != "postgresql" && backend != "odbc"))
    throw std::invalid_argument("database connection \"" + spec +
                                "\": expected sqlite3:PATH, postgresql:CONNINFO or odbc:CONNECTION STRING");
  if (backend == "sqlite3") return {backend, ResolvePath(text, config_folder)};
  return {backend, text};
}

db::ConnectionSettings Settings() {
  std::lock_guard guard(settings_mutex);
  return server_settings;
}

}  // namespace

std::string RegisterServerConnection(const std::string& connection_spec) {
  const TfrxConfig& config = GlobalConfig();
  const db::ConnectionSettings settings = ParseSpec(connection_spec, config.ConfigFolder());
  {
    std::lock_guard guard(settings_mutex);
    server_settings = settings;
  }
  const std::string name = config.GetValue("server.database.connection");
  db::ConnectionRegistry::Global().Register(name, settings);
  return name;
}

std::string ServerConnectionName() {
  const std::string name = GlobalConfig().GetValue("server.database.connection");
  db::ConnectionRegistry& registry = db::ConnectionRegistry::Global();
  // An empty backend means RegisterServerConnection has not run, so nothing is registered.
  // Otherwise a name that a reload changed gets the stored settings.
  if (const db::ConnectionSettings settings = Settings(); !settings.backend.empty() && !registry.Contains(name))
    registry.Register(name, settings);
  return name;
}

std::string CheckServerConnection() {
  const db::ConnectionSettings settings = Settings();
  if (settings.backend == "sqlite3" && !FileExists(settings.connect_string))
    return "the database file " + settings.connect_string + " does not exist";
  try {
    db::OpenConnection(settings);
    return {};
  } catch (const std::exception& e) {
    return e.what();
  }
}

}  // namespace rs
