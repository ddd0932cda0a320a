/*
 * Keeps named connection settings in one process-wide map guarded by a mutex, and opens
 * connections from them through the SOCI backends. Open copies a name's settings under the lock
 * and connects only after releasing it, so a slow or refusing database never holds up other
 * threads' registrations or opens.
 */
#include "platform/database_registry.h"

#include "platform/database_soci.h"

namespace rs::db {

ConnectionRegistry& ConnectionRegistry::Global() {
  // A function-local static: built once on first call, with thread-safe initialization by the
  // language.
  static ConnectionRegistry registry;
  return registry;
}

void ConnectionRegistry::Register(const std::string& name, const ConnectionSettings& settings) {
  std::lock_guard<std::mutex> lock(mutex_);
  // operator[] overwrites the settings of an existing name.
  settings_[name] = settings;
}

bool ConnectionRegistry::Remove(const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  return settings_.erase(name) > 0;
}

bool ConnectionRegistry::Contains(const std::string& name) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return settings_.count(name) > 0;
}

std::vector<std::string> ConnectionRegistry::Names() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> names;
  for (const auto& [name, settings] : settings_) names.push_back(name);
  return names;
}

std::unique_ptr<Connection> ConnectionRegistry::Open(const std::string& name) const {
  ConnectionSettings settings;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = settings_.find(name);
    if (it == settings_.end()) throw DatabaseError("no database connection named \"" + name + "\"");
    // A copy, so a later Register or Remove of this name cannot change the settings this open is
    // using.
    settings = it->second;
  }
  return OpenConnection(settings);
}

std::unique_ptr<Connection> OpenConnection(const ConnectionSettings& settings) {
  // A backend other than sqlite3, postgresql or odbc raises DatabaseError there.
  return OpenSociConnection(settings.backend, settings.connect_string);
}

}  // namespace rs::db
