/*
 * Wraps one QSettings INI file for the control window. Key joins a group path and a key with '/',
 * which QSettings reads as nested groups, and Text reads a value as a string with a fallback.
 * StartupGroup and SelectionGroup build the two group paths that callers pass to Read and Write.
 * Login reads the database login from the start-up group and lets the environment override it.
 */
#include "app/control_window/window_settings.h"

#include <QFile>
#include <QSettings>

#include <cstdlib>

namespace rs::gui {
namespace {

QString Key(const std::string& group, const char* key) {
  return QString::fromStdString(group) + "/" + key;
}

std::string Text(const QSettings& settings, const std::string& group, const char* key, const char* fallback = "") {
  return settings.value(Key(group, key), QString::fromUtf8(fallback)).toString().toStdString();
}

}  // namespace

std::string StartupGroup() { return "Software/Brantwell/ReportServer"; }

std::string SelectionGroup(const std::string& program_path) {
  // A leading slash is added only when it is missing, so "/opt/rs/gui" and "opt/rs/gui" end up as
  // the same nested group under the prefix.
  return "Software/Brantwell" + (program_path.starts_with('/') ? program_path : "/" + program_path);
}

WindowSettings::WindowSettings(const std::string& file)
    : settings_(file.empty() ? std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, "Brantwell", "ReportServer")
                             : std::make_unique<QSettings>(QString::fromStdString(file), QSettings::IniFormat)) {}

WindowSettings::~WindowSettings() = default;

std::string WindowSettings::FileName() const { return settings_->fileName().toStdString(); }

bool WindowSettings::Readable() const { return settings_->status() == QSettings::NoError; }

ServerChoice WindowSettings::Read(const std::string& group) const {
  return {Text(*settings_, group, kServerNameKey), Text(*settings_, group, kDatabaseNameKey)};
}

void WindowSettings::Write(const std::string& group, const char* key, const std::string& value) {
  settings_->setValue(Key(group, key), QString::fromStdString(value));
  // Flushed on each write so that the file exists on disk before its permissions are set.
  settings_->sync();
  // The file may hold the database password: only its owner reads it.
  QFile::setPermissions(settings_->fileName(), QFile::ReadOwner | QFile::WriteOwner);
}

DatabaseLogin WindowSettings::Login() const {
  const std::string group = StartupGroup();
  DatabaseLogin login;
  login.backend = Text(*settings_, group, "Backend", kBackendSqlServer);
  login.user = Text(*settings_, group, "UserName", kDefaultUser);
  login.password = Text(*settings_, group, "Password");
  login.odbc_driver = Text(*settings_, group, "OdbcDriver", kDefaultOdbcDriver);
  // An unset or empty variable leaves the file's value in place.
  if (const char* user = std::getenv("RS_DB_USER"); user && *user) login.user = user;
  if (const char* password = std::getenv("RS_DB_PASSWORD"); password && *password) login.password = password;
  return login;
}

}  // namespace rs::gui
