/*
 * Tests TfrxServerReportsList on a report tree built per test under the temp directory. The tests
 * check which .fr3 files are listed and in what order, and which names, descriptions and cache
 * latencies come from the templates and from reports.xml. They also check how group restrictions
 * answer and that a failed rebuild leaves the previous list in place. SetUp writes the tree,
 * points the config folder at conf/ where reports.xml lives, and loads the config. Each test then
 * calls BuildListOfReports before reading Snapshot or asking for latency or membership.
 */
#include "server/admin/reports_list.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/file_system.h"
#include "server/core/config.h"

namespace rs {
namespace {

namespace fs = std::filesystem;

// An empty name or description omits that attribute, which lets the list's fallbacks show;
// second.FR3 gets "second" as its ReportName.
std::string Template(const std::string& name, const std::string& description) {
  std::string attrs;
  if (!name.empty()) attrs += " ReportOptions.Name=\"" + name + "\"";
  if (!description.empty()) attrs += " ReportOptions.Description.Text=\"" + description + "\"";
  return "<?xml version=\"1.0\"?><TfrxReport" + attrs + "><TfrxReportPage Name=\"Page1\"/></TfrxReport>";
}

class ReportsListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder is named after the current test, so tests never see each other's files.
    dir = ::testing::TempDir() + "/reports_list_" +
          ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
    fs::remove_all(dir);
    fs::create_directories(dir + "conf");
    fs::create_directories(dir + "reports/b");
    fs::create_directories(dir + "reports/A/Deep");
    // The description holds an encoded line break; the lines output joins its two lines with one
    // space.
    Write("reports/root.fr3", Template("Root report", "Line one&#13;&#10;Line two"));
    Write("reports/b/second.FR3", Template("", ""));
    Write("reports/A/first.fr3", Template("First", "in A"));
    Write("reports/A/Deep/deeper.fr3", Template("Deeper", ""));
    // broken.fr3, empty.fr3 and notes.txt are all absent from the four names that
    // SubFoldersComeFirstSortedWithoutCase expects.
    Write("reports/broken.fr3", "<TfrxReport");
    Write("reports/empty.fr3", "<TfrxReport ReportOptions.Name=\"Empty\"/>");
    Write("reports/notes.txt", "not a report");
    SetReportsFile("<reports/>");
    // 300 is the default latency for reports that reports.xml does not give a cache value.
    SetConfig("300");
    list.SetReportsPath(dir + "reports/");
  }
  void Write(const std::string& name, const std::string& text) { ASSERT_TRUE(WriteWholeFile(dir + name, text)); }
  void SetReportsFile(const std::string& text) { Write("conf/reports.xml", text); }
  void SetConfig(const std::string& latency) {
    std::string xml = "<servers><server><http desc=''><set name='templatespath' value='./none/'/></http>"
                      "<reports desc=''><set name='reportsfile' value='.\\reports.xml'/></reports>"
                      "<cache desc=''><set name='defaultlatency' value='" + latency + "'/></cache></server></servers>";
    // The relative reportsfile value is read against this folder, where SetReportsFile writes.
    GlobalConfig().SetConfigFolder(dir + "conf/");
    ASSERT_EQ(GlobalConfig().LoadFromStream(xml), S_OK_CODE);
  }
  std::vector<std::string> FileNames() {
    std::vector<std::string> names;
    for (const auto& item : *list.Snapshot()) names.push_back(item.FileName);
    return names;
  }

  std::string dir;
  TfrxServerReportsList list;
};

TEST_F(ReportsListTest, SubFoldersComeFirstSortedWithoutCase) {
  list.BuildListOfReports();
  // Subfolders come before a folder's own files, and names sort without case ("A" before "b").
  // File names use backslashes.
  EXPECT_EQ(FileNames(), (std::vector<std::string>{"A\\Deep\\deeper.fr3", "A\\first.fr3", "b\\second.FR3", "root.fr3"}));
  auto items = list.Snapshot();
  EXPECT_EQ((*items)[2].ReportName, "second");  // no name in the template: the file name
  EXPECT_EQ((*items)[1].Description, "in A");
  EXPECT_EQ((*items)[0].CacheLatency, 300);
}

TEST_F(ReportsListTest, ReportsFileSetsLatencyAndGroups) {
  // "a\first.fr3" and "A\first.fr3" name the same file. The cases show that the later entry's
  // latency 60 and groups win over "Nobody". missing.fr3 does not exist and adds nothing.
  SetReportsFile(R"(<reports>
    <report name="root.fr3" cache="0" groups='Sales;Admins'/>
    <report name="a\first.fr3" groups="Nobody"/>
    <report name="A\first.fr3" cache="60" groups='"Big Bosses" ; x'/>
    <report name="missing.fr3" cache="5"/>
  </reports>)");
  list.BuildListOfReports();
  EXPECT_EQ(list.GetCacheLatency("root.fr3"), 0);
  EXPECT_EQ(list.GetCacheLatency("A\\first.fr3"), 60);
  EXPECT_EQ(list.GetCacheLatency("unknown.fr3"), 300);
  struct Case {
    const char* file;
    const char* group;
    bool allowed;
  } cases[] = {
      {"root.fr3", "sales", true},       {"root.fr3", "ADMINS", true},  {"root.fr3", "Guests", false},
      {"root.fr3", "", true},            {"A\\first.fr3", "Big Bosses", true}, {"A\\first.fr3", "Nobody", false},
      {"A\\first.fr3", "x", true},       {"b\\second.FR3", "Guests", true},     {"unknown.fr3", "Guests", false},
      {"unknown.fr3", "", true},
  };
  for (const Case& c : cases) EXPECT_EQ(list.GetGroupMembership(c.file, c.group), c.allowed) << c.file << "/" << c.group;
}

TEST_F(ReportsListTest, FailedRebuildKeepsThePreviousList) {
  SetReportsFile("<reports><report name='root.fr3' groups='Sales'/></reports>");
  list.BuildListOfReports();
  // The value 'soon' is not a number, so the rebuild throws; deleting reports.xml then makes it
  // throw too.
  SetReportsFile("<reports><report name='root.fr3' cache='soon'/></reports>");
  EXPECT_THROW(list.BuildListOfReports(), std::runtime_error);
  fs::remove(dir + "conf/reports.xml");
  EXPECT_THROW(list.BuildListOfReports(), std::runtime_error);
  // Both failures keep the first build: its four files and root's Sales restriction.
  EXPECT_EQ(FileNames().size(), 4u);
  EXPECT_FALSE(list.GetGroupMembership("root.fr3", "Guests"));  // restrictions survive
}

TEST_F(ReportsListTest, ListForAGroupAsHtmlAndLines) {
  SetReportsFile("<reports><report name='A\\first.fr3' groups='Sales'/></reports>");
  list.BuildListOfReports();
  std::string html, lines;
  // first.fr3 is restricted to Sales, so Guests do not see it in either output. Each line entry is
  // name, file and description separated by CRLF, with an empty line when there is no description.
  list.GetReports4Group("Guests", html, lines);
  EXPECT_EQ(lines,
            "Deeper\r\nA\\Deep\\deeper.fr3\r\n\r\n"
            "second\r\nb\\second.FR3\r\n\r\n"
            "Root report\r\nroot.fr3\r\nLine one Line two\r\n");
  EXPECT_EQ(html.find("<table"), 0u);
  EXPECT_NE(html.find("<b>A Deep </b>"), std::string::npos);
  EXPECT_NE(html.find("<b>b </b>"), std::string::npos);
  // Backslashes in the link are percent-encoded as %5C.
  EXPECT_NE(html.find("href=\"result?report=A%5CDeep%5Cdeeper.fr3\""), std::string::npos);
  EXPECT_EQ(html.find("first.fr3"), std::string::npos);
  EXPECT_EQ(html.substr(html.size() - 10), "</table>\r\n");
  std::string all_html, all_lines;
  // The empty group sees the restricted first.fr3 as well.
  list.GetReports4Group("", all_html, all_lines);
  EXPECT_NE(all_html.find("A%5Cfirst.fr3"), std::string::npos);
}

// Both ';' and spaces separate names, and double quotes keep a name whole. Inside quotes a doubled
// quote stands for one quote, and an unclosed quote runs to the end.
TEST(GroupNamesTest, SeparatorsAndQuotes) {
  struct Case {
    const char* text;
    std::vector<std::string> names;
  } cases[] = {
      {"", {}},
      {"Sales;Admins", {"Sales", "Admins"}},
      {" Sales ; Admins ;", {"Sales", "Admins"}},
      {"Big Bosses", {"Big", "Bosses"}},
      {"\"Big Bosses\";Staff", {"Big Bosses", "Staff"}},
      {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
      {"\"unterminated", {"unterminated"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseGroupNames(c.text), c.names) << c.text;
}

}  // namespace
}  // namespace rs
