/*
 * Tests TfrxConfig, which flattens an XML settings document into dotted keys looked up without
 * regard to case. It converts values to numbers and booleans, updates existing keys and writes
 * them back, reloads and lists keys. Also tested are ResolvePath and HttpRootPath, which turn
 * configured paths written in Windows or Linux style into absolute paths ending as needed. Two
 * final tests check that readers on another thread see whole old or new values while the document
 * is reloaded or changed.
 */
#include "server/core/config.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <filesystem>
#include <fstream>

#include "platform/file_system.h"

namespace rs {
namespace {

// The document has a root attribute, an element outside server and groups with and without desc.
// It also has a group carrying a name attribute, an http group given twice and a second server
// element.
const char* kDocument = R"(<?xml version="1.0" encoding="utf-8"?>
<servers configversion="2.3.0">
  <other><set name="ignored" value="1"/></other>
  <server>
    <set name="Active" value="yes"/>
    <set name="Name" value="Test Server"/>
    <http desc="HTTP settings">
      <set name="Port" value="80"/>
      <set name="Bad" value="abc"/>
      <set name="Empty"/>
      <set name="Yes1" value="Yes"/>
      <set name="True1" value="true"/>
    </http>
    <extra>
      <set name="A" value="flat"/>
    </extra>
    <logs desc="Logs" name="main-logs">
      <set name="Path" value="..\logs\"/>
    </logs>
    <http desc="again"><set name="Port" value="8080"/></http>
  </server>
  <server><set name="second" value="no"/></server>
</servers>)";

class ConfigTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(config.LoadFromStream(kDocument), S_OK_CODE); }
  TfrxConfig config;
};

// From the cases: a root attribute becomes a key of its own, and each set under the first server
// becomes server.<name>. A group with a desc adds its tag as a component, and a group's own name
// attribute becomes a key like server.logs.name.
TEST_F(ConfigTest, BuildsDottedKeysByTheGroupRules) {
  struct Case {
    const char* key;
    const char* value;
  } cases[] = {
      {"configversion", "2.3.0"},
      {"server.active", "yes"},
      {"server.name", "Test Server"},
      {"SERVER.HTTP.PORT", "8080"},  // later definition wins; keys ignore case
      {"server.a", "flat"},          // group without desc adds no component
      {"server.extra.a", ""},
      {"server.logs.name", "main-logs"},
      {"server.logs.path", "..\\logs\\"},
      {"server.second", ""},  // only the first server element counts
      {"other.ignored", ""},
      {"server.http.empty", ""},
  };
  // GetValue gives "" both for an unknown key and for a set without a value.
  for (const Case& c : cases) EXPECT_EQ(config.GetValue(c.key), c.value) << c.key;
}

TEST_F(ConfigTest, ConvertsNumbersStrictlyAndBooleansExactly) {
  // 8080, because the second http group overrides the first.
  EXPECT_EQ(config.GetNumber("server.http.port"), 8080);
  EXPECT_EQ(config.GetNumber("server.absent"), 0);
  // A non-numeric value throws, while an absent key reads 0.
  EXPECT_THROW(config.GetNumber("server.http.bad"), ConversionError);
  try {
    config.GetNumber("Server.Http.Bad");
  } catch (const ConversionError& e) {
    // The error reports the key in lowercase however it was asked for, and its message contains
    // the bad value.
    EXPECT_EQ(e.key(), "server.http.bad");
    EXPECT_NE(std::string(e.what()).find("abc"), std::string::npos);
  }
  // Limits read while serving fall back on their default rather than failing or reading 0.
  EXPECT_EQ(config.GetNumberOr("server.http.port", 7), 8080);
  EXPECT_EQ(config.GetNumberOr("server.absent", 7), 7);
  // An empty value is treated like a missing one.
  EXPECT_EQ(config.GetNumberOr("server.http.empty", 7), 7);
  EXPECT_EQ(config.GetNumberOr("server.http.bad", 7), 7);
  EXPECT_TRUE(config.GetBool("server.active"));
  // GetBool is true only for exactly "yes", so "Yes" and "true" read false.
  EXPECT_FALSE(config.GetBool("server.http.yes1"));
  EXPECT_FALSE(config.GetBool("server.http.true1"));
  EXPECT_FALSE(config.GetBool("server.absent"));
  // CheckValue returns the default only when the key has no value.
  EXPECT_EQ(config.CheckValue("server.absent", "dflt"), "dflt");
  EXPECT_EQ(config.CheckValue("server.name", "dflt"), "Test Server");
}

TEST_F(ConfigTest, SetValueChangesKnownKeysAndSaveWritesThem) {
  config.SetValue("server.http.port", "9090");
  // SetValue changes only keys that already exist, so "server.unknown" is never created.
  config.SetValue("server.unknown", "x");
  config.SetBool("server.active", false);
  EXPECT_EQ(config.GetValue("server.unknown"), "");
  std::string saved;
  ASSERT_EQ(config.SaveToStream(saved), S_OK_CODE);
  // Saving raises configversion to 2.4.0 in the live settings as well as in the text.
  EXPECT_EQ(config.GetValue("configversion"), "2.4.0");
  TfrxConfig again;
  ASSERT_EQ(again.LoadFromStream(saved), S_OK_CODE);
  EXPECT_EQ(again.GetValue("server.http.port"), "9090");
  // SetBool(false) is stored as "no".
  EXPECT_EQ(again.GetValue("server.active"), "no");
  EXPECT_EQ(again.GetValue("configversion"), "2.4.0");
}

TEST_F(ConfigTest, MalformedReloadKeepsKeysAndGoodReloadDropsDeletedOnes) {
  // A parse failure keeps every previous key.
  EXPECT_EQ(config.LoadFromStream("<servers><server>"), E_FAIL_CODE);
  EXPECT_EQ(config.GetValue("server.name"), "Test Server");
  ASSERT_EQ(config.LoadFromStream("<servers><server><set name='Name' value='B'/></server></servers>"), S_OK_CODE);
  EXPECT_EQ(config.GetValue("server.name"), "B");
  // A successful load replaces the whole key set, so keys missing from the new document disappear.
  EXPECT_EQ(config.GetValue("server.active"), "");
}

TEST(ConfigFileTest, LoadsFilesAndListsKeysAsUtf16) {
  std::string dir = ::testing::TempDir() + "/config_file_test/";
  std::filesystem::create_directories(dir);
  TfrxConfig config;
  // Unlike the user store, a missing file is an error here.
  EXPECT_EQ(config.LoadFromFile(dir + "missing.xml"), E_FAIL_CODE);
  ASSERT_TRUE(WriteWholeFile(dir + "config.xml", kDocument));
  ASSERT_EQ(config.LoadFromFile(dir + "config.xml"), S_OK_CODE);
  EXPECT_EQ(config.FileName(), dir + "config.xml");
  // Reload reads FileName again.
  EXPECT_EQ(config.Reload(), S_OK_CODE);
  ASSERT_TRUE(config.ConfigListToFile(dir + "list.txt"));
  std::string list = *ReadWholeFile(dir + "list.txt");
  std::string expected_start = "configversion = 2.3.0\r\n";
  ASSERT_GE(list.size(), expected_start.size() * 2);
  // The list is "key = value" lines ending in CRLF, written as little-endian UTF-16 with no
  // byte-order mark before the first character.
  for (size_t i = 0; i < expected_start.size(); ++i) {
    EXPECT_EQ(list[2 * i], expected_start[i]);
    EXPECT_EQ(list[2 * i + 1], '\0');
  }
}

TEST(ResolvePathTest, WindowsAndLinuxStyles) {
  // The last argument, 1, overwrites any existing value, so the %RS_TEST_HOME% case is
  // predictable.
  setenv("RS_TEST_HOME", "/home/rs", 1);
  struct Case {
    const char* path;
    const char* base;
    const char* expected;
  } cases[] = {
      {"..\\logs\\", "C:\\Srv\\bin\\", "C:/Srv/logs/"},
      {".\\users.xml", "C:\\Srv\\bin\\", "C:/Srv/bin/users.xml"},
      {"logs", "C:\\Srv\\bin\\", "C:/Srv/bin/logs"},
      {"D:\\x\\", "C:\\Srv\\bin\\", "D:/x/"},
      {"\\\\host\\share\\", "C:\\Srv\\bin\\", "//host/share/"},
      {"..\\logs\\", "C:\\Srv\\bin", "C:/Srv/logs/"},
      {"..\\..\\x", "/srv/conf/", "/srv/../x"},  // one level only; the rest stays literal
      {"../htdocs/", "/srv/site/conf/", "/srv/site/htdocs/"},
      {"./reports.xml", "/srv/site/conf/", "/srv/site/conf/reports.xml"},
      {"/var/log/rs/", "/srv/site/conf/", "/var/log/rs/"},
      {"", "/srv/conf/", "/srv/conf/"},
      {"..\\x", "/", "/x"},
      {"%RS_TEST_HOME%\\logs\\", "/srv/conf/", "/home/rs/logs/"},
      {"%RS_NO_SUCH_VARIABLE%/x", "/srv/conf/", "/srv/conf/%RS_NO_SUCH_VARIABLE%/x"},
  };
  // Backslashes become slashes, and relative paths join the base whether or not it ends in a
  // separator. Drive and UNC paths count as absolute. Only the first leading ".." drops one base
  // level, and one at "/" stays at the root. An empty path gives the base. Known %VAR% names are
  // expanded, and unknown ones stay literal in a relative path.
  for (const Case& c : cases) EXPECT_EQ(ResolvePath(c.path, c.base), c.expected) << c.path << " | " << c.base;
}

// Session folders are named by appending to the root folder, so it must end in "/" however the
// setting is written.
TEST(HttpRootPathTest, EndsInOneSeparatorWhateverTheSettingEndsIn) {
  TfrxConfig config;
  config.SetConfigFolder("/srv/site/conf/");
  // Without a trailing separator, with a slash, or with backslashes, all three spellings must give
  // the same folder.
  for (const char* value : {"../htdocs", "../htdocs/", "..\\htdocs\\"}) {
    ASSERT_EQ(config.LoadFromStream(std::string("<servers><server><http desc='x'><set name='rootpath' value='") + value +
                                    "'/></http></server></servers>"),
              S_OK_CODE);
    EXPECT_EQ(HttpRootPath(config), "/srv/site/htdocs/") << value;
  }
}

}  // namespace
}  // namespace rs

namespace rs {
namespace {

TEST(ConfigConcurrencyTest, ReadersSeeWholeOldOrNewSettingsDuringReloads) {
  TfrxConfig config;
  auto document = [](const std::string& v) {
    return "<servers><server><set name='a' value='" + v + "'/><set name='b' value='" + v + "'/></server></servers>";
  };
  // 40-character values make a half-replaced string differ from both expected values.
  const std::string one(40, '1'), two(40, '2');
  ASSERT_EQ(config.LoadFromStream(document(one)), S_OK_CODE);
  std::atomic<bool> done{false};
  std::atomic<int> bad{0};
  std::thread reader([&] {
    while (!done) {
      std::string a = config.GetValue("server.a");
      // Any value other than a whole old or new one counts as a torn read.
      if (a != one && a != two) ++bad;
    }
  });
  // 300 reloads alternating between the two documents while the reader runs.
  for (int i = 0; i < 300; ++i) config.LoadFromStream(document(i % 2 ? one : two));
  done = true;
  reader.join();
  EXPECT_EQ(bad, 0);
}

TEST(ConfigConcurrencyTest, SetValueIsSeenByOtherThreads) {
  TfrxConfig config;
  ASSERT_EQ(config.LoadFromStream("<servers><server><set name='a' value='x'/></server></servers>"), S_OK_CODE);
  EXPECT_EQ(config.GetValue("server.a"), "x");  // caches this thread's view
  // The write happens on another thread and is joined before the read, so this thread must not
  // keep serving its earlier view.
  std::thread([&] { config.SetValue("server.a", "y"); }).join();
  EXPECT_EQ(config.GetValue("server.a"), "y");
  config.Clear();
  // Clear drops every key, so Count is 0.
  EXPECT_EQ(config.Count(), 0);
}

}  // namespace
}  // namespace rs
