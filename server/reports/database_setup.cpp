#include "server/reports/database_setup.h"

#include <stdexcept>

#include "platform/database_registry.h"
#include "server/core/config.h"

namespace rs {
namespace {

constexpr const char* kDefaultDatabase = "..\\data\\demo.sqlite";

db::ConnectionSettings ParseSpec(const std::string& spec, const std::string& config_folder) {
  if (spec.empty()) return {"sqlite3", ResolvePath(kDefaultDatabase, config_folder)};
  const size_t colon = spec.find(':');
  const std::string backend = colon == std::string::npos ? std::string() : spec.substr(0, colon);
  const std::string text = colon == std::string::npos ? std::string() : spec.substr(colon + 1);
  if (text.empty() || (backend != "sqlite3" && backend != "postgresql"))
    throw std::invalid_argument("database connection \"" + spec +
                                "\": expected sqlite3:PATH or postgresql:CONNINFO");
  if (backend == "sqlite3") return {backend, ResolvePath(text, config_folder)};
  return {backend, text};
}

}  // namespace

std::string RegisterServerConnection(const std::string& connection_spec) {
  const TfrxConfig& config = GlobalConfig();
  const db::ConnectionSettings settings = ParseSpec(connection_spec, config.ConfigFolder());
  const std::string name = config.GetValue("server.database.connection");
  db::ConnectionRegistry::Global().Register(name, settings);
  return name;
}

}  // namespace rs
