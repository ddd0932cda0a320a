// Named database connections that the host defines (the server registers the connection named by
// its configuration) and reports open by name. Thread-safe: any thread may register and open.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/database_connection.h"

namespace rs::db {

struct ConnectionSettings {
  std::string backend;         // "sqlite3", "postgresql" or "odbc"
  std::string connect_string;  // the backend's own: a file name for sqlite3, "dbname=demo host=..." for postgresql
};

class ConnectionRegistry {
 public:
  static ConnectionRegistry& Global();  // the process-wide registry

  void Register(const std::string& name, const ConnectionSettings& settings);  // replaces a same-named one
  bool Remove(const std::string& name);
  bool Contains(const std::string& name) const;
  std::vector<std::string> Names() const;
  // A new connection; raises DatabaseError for an unknown name or when the database refuses.
  std::unique_ptr<Connection> Open(const std::string& name) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, ConnectionSettings> settings_;
};

// Opens a connection directly (what the registry does for a name).
std::unique_ptr<Connection> OpenConnection(const ConnectionSettings& settings);

}  // namespace rs::db
