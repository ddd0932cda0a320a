/*
 * Tests the settings file of the control window. The start-up group is fixed and the selection
 * group is built from the program's path, and values written to one are never read from the other.
 * The file ends up owner-only after a write, login values come from defaults, then the file, then
 * the environment, and reading never creates the file. Each test gets a fresh temporary folder and
 * an environment without the two login variables.
 */
#include "app/control_window/window_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace rs::gui {
namespace {

class WindowSettingsTest : public ::testing::Test {
 protected:
  // mkdtemp fills in the XXXXXX of pattern in place, and folder_ copies the result before pattern
  // goes out of scope; the variables are cleared so an outer environment cannot override what
  // these tests write to the file.
  void SetUp() override {
    char pattern[] = "/tmp/window_settings_XXXXXX";
    folder_ = mkdtemp(pattern);
    file_ = folder_ + "/ReportServer.ini";
    unsetenv("RS_DB_USER");
    unsetenv("RS_DB_PASSWORD");
  }
  // Removes the settings file together with the folder.
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string FileText() const {
    std::ifstream in(file_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The temporary stream is flushed and closed at the end of the statement, before any
  // WindowSettings reads the file.
  void WriteFile(const std::string& text) const { std::ofstream(file_) << text; }

  std::string folder_, file_;
};

TEST_F(WindowSettingsTest, StartUpAndSelectionUseDifferentGroups) {
  EXPECT_EQ(StartupGroup(), "Software/Brantwell/ReportServer");
  EXPECT_EQ(SelectionGroup("/opt/rs/bin/reportserver-gui"), "Software/Brantwell/opt/rs/bin/reportserver-gui");
  {
    // The inner scope ends this object before the second one opens the file, so the values below
    // are read back from the file.
    WindowSettings settings(file_);
    settings.Write(SelectionGroup("/opt/rs/bin/reportserver-gui"), kServerNameKey, "10.0.0.5");
    settings.Write(SelectionGroup("/opt/rs/bin/reportserver-gui"), kDatabaseNameKey, "LEDGERDB");
  }
  WindowSettings settings(file_);
  // What the selection stored never reaches start-up; it only preselects the next selection.
  const ServerChoice startup = settings.Read(StartupGroup());
  EXPECT_EQ(startup.server, "");
  EXPECT_EQ(startup.database, "");
  const ServerChoice saved = settings.Read(SelectionGroup("/opt/rs/bin/reportserver-gui"));
  EXPECT_EQ(saved.server, "10.0.0.5");
  EXPECT_EQ(saved.database, "LEDGERDB");
  // One nested group per folder of the program's path.
  EXPECT_NE(FileText().find("Brantwell\\opt\\rs\\bin\\reportserver-gui\\SERVERNAME=10.0.0.5"), std::string::npos)
      << FileText();
}

// The file starts with mode 0644 and a password; after one write its permission bits, st_mode
// masked by 0777, must be 0600 and the password must still be there.
TEST_F(WindowSettingsTest, TheFileIsReadableByItsOwnerOnly) {
  WriteFile("[Software]\nBrantwell\\ReportServer\\Password=pw\n");
  chmod(file_.c_str(), 0644);
  WindowSettings settings(file_);
  settings.Write(SelectionGroup("/usr/bin/reportserver-gui"), kServerNameKey, "db");
  struct stat info {};
  ASSERT_EQ(stat(file_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(WindowSettings(file_).Login().password, "pw");  // the write kept the other values
}

// The non-ASCII database name must come back byte for byte; the user falls back to its default
// when the file names none.
TEST_F(WindowSettingsTest, StartUpReadsTheOperatorsFile) {
  WriteFile(
      "[Software]\n"
      "Brantwell\\ReportServer\\SERVERNAME=db.example\n"
      "Brantwell\\ReportServer\\DataBaseName=報表庫\n"
      "Brantwell\\ReportServer\\Backend=postgresql\n");
  WindowSettings settings(file_);
  EXPECT_TRUE(settings.Readable());
  const ServerChoice startup = settings.Read(StartupGroup());
  EXPECT_EQ(startup.server, "db.example");
  EXPECT_EQ(startup.database, "報表庫");
  const DatabaseLogin login = settings.Login();
  EXPECT_EQ(login.backend, "postgresql");
  EXPECT_EQ(login.user, "SYSDBA");
  EXPECT_EQ(login.password, "");  // nothing built in
}

// Three layers in order: without a file the defaults apply, the file's values replace them, and
// RS_DB_USER and RS_DB_PASSWORD override the file.
TEST_F(WindowSettingsTest, LoginDefaultsAndTheEnvironmentTakesPrecedence) {
  {
    const DatabaseLogin login = WindowSettings(file_).Login();
    EXPECT_EQ(login.backend, "odbc");
    EXPECT_EQ(login.user, "SYSDBA");
    EXPECT_EQ(login.password, "");
    EXPECT_EQ(login.odbc_driver, "FreeTDS");
  }
  WriteFile("[Software]\nBrantwell\\ReportServer\\UserName=report\nBrantwell\\ReportServer\\Password=file-pw\n");
  EXPECT_EQ(WindowSettings(file_).Login().password, "file-pw");
  setenv("RS_DB_USER", "env-user", 1);
  setenv("RS_DB_PASSWORD", "env-pw", 1);
  const DatabaseLogin login = WindowSettings(file_).Login();
  EXPECT_EQ(login.user, "env-user");
  EXPECT_EQ(login.password, "env-pw");
  unsetenv("RS_DB_USER");
  unsetenv("RS_DB_PASSWORD");
  // Reading never creates the file (so it never exists with a wider mode).
  std::filesystem::remove(file_);
  WindowSettings(file_).Read(StartupGroup());
  EXPECT_FALSE(std::filesystem::exists(file_));
}

}  // namespace
}  // namespace rs::gui
