// The control window's settings file (INI, in the user's configuration folder, readable by its
// owner only). It keeps the server and database under two different groups: start-up reads
// "Software/Brantwell/ReportServer", while the selection dialogs remember their choices under
// "Software/Brantwell" followed by the program's full path (one nested group per folder). So
// start-up never sees what a selection stored; those values only preselect the next selection.
// The start-up group also holds the login: Backend, UserName, Password, OdbcDriver.
#pragma once

#include <memory>
#include <string>

#include "app/control_window/connection_text.h"

class QSettings;

namespace rs::gui {

inline constexpr const char* kServerNameKey = "SERVERNAME";
inline constexpr const char* kDatabaseNameKey = "DataBaseName";

std::string StartupGroup();
std::string SelectionGroup(const std::string& program_path);

struct ServerChoice {
  std::string server;
  std::string database;
};

class WindowSettings {
 public:
  // file empty: Brantwell/ReportServer.ini in the user's configuration folder.
  explicit WindowSettings(const std::string& file = {});
  ~WindowSettings();
  WindowSettings(const WindowSettings&) = delete;
  WindowSettings& operator=(const WindowSettings&) = delete;

  std::string FileName() const;
  // False when the file exists but cannot be read or parsed.
  bool Readable() const;
  // Missing values read as empty strings.
  ServerChoice Read(const std::string& group) const;
  void Write(const std::string& group, const char* key, const std::string& value);
  // The login of the start-up group; RS_DB_USER and RS_DB_PASSWORD in the environment take
  // precedence over the file. The user defaults to SYSDBA; there is no default password.
  DatabaseLogin Login() const;

 private:
  std::unique_ptr<QSettings> settings_;
};

}  // namespace rs::gui
