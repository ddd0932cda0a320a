#include "server/reports/result_pages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/file_system.h"
#include "server/core/config.h"

namespace rs {
namespace {

const std::string kSid = "sid_f0123456789abcdef0123456789abcdef";

std::string R(const std::string& page) { return "frRequestServer('/" + kSid + "/index." + page + ".html')"; }

// Templates that show their variables plainly, in a folder of their own.
class ResultPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = ::testing::TempDir() + "/result_pages_test/";
    std::filesystem::remove_all(folder_);
    ASSERT_TRUE(ForceDirectories(folder_));
    const std::string xml = "<servers><server><http desc=\"HTTP\"><set name=\"TemplatesPath\" value=\"" +
                            folder_ + "\"/></http></server></servers>";
    ASSERT_EQ(GlobalConfig().LoadFromStream(xml), S_OK_CODE);
    ASSERT_TRUE(WriteWholeFile(folder_ + "index.html",
                               "T=<!--#echo var=\"TITLE\"--> S=<!--#echo var=\"SESSION\"--> I=<!--#echo var=\"INDEX\"-->"));
    ASSERT_TRUE(WriteWholeFile(folder_ + "toolbar.html",
                               "<!--#echo var=\"reportid\"-->|<!--#echo var=\"navigation\"-->"));
  }
  void TearDown() override { GlobalConfig().Clear(); }

  std::string folder_;
};

TEST_F(ResultPagesTest, IndexNamesTheBodyDocumentOfTheFlags) {
  struct Case {
    bool multipage, navigator;
    const char* document;
  } cases[] = {
      {true, true, "index.1.html"},
      {true, false, "index.1.html"},
      {false, true, "index.main.html"},
      {false, false, "index.html"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    EXPECT_EQ(ResultBodyDocument(c.multipage, c.navigator), c.document);
    EXPECT_EQ(ResultIndexPage("Sales", kSid, c.multipage, c.navigator),
              "T=Sales S=" + kSid + " I=/" + kSid + "/" + c.document + "\r\n");
  }
}

TEST_F(ResultPagesTest, TitleIsEscapedInTheIndexPage) {
  EXPECT_EQ(ResultIndexPage("<script>\"x\" & y", kSid, false, false),
            "T=&lt;script&gt;&quot;x&quot; &amp; y S=" + kSid + " I=/" + kSid + "/index.html\r\n");
}

TEST_F(ResultPagesTest, MissingTemplateFilesGiveEmptyPages) {
  std::filesystem::remove(folder_ + "index.html");
  std::filesystem::remove(folder_ + "toolbar.html");
  EXPECT_EQ(ResultIndexPage("Sales", kSid, true, true), "");
  EXPECT_EQ(ResultToolbar(kSid, 1, 3, true, true), "");
}

TEST_F(ResultPagesTest, ToolbarIsEmptyWithoutNavigator) { EXPECT_EQ(ResultToolbar(kSid, 1, 3, true, false), ""); }

TEST_F(ResultPagesTest, ToolbarCarriesTheSessionAndTheButtons) {
  const std::string toolbar = ResultToolbar(kSid, 2, 3, true, true);
  EXPECT_EQ(toolbar.find("<input type=\"hidden\" name=\"object\" value=\"" + kSid + "\"/>|"), 0u);
  EXPECT_EQ(toolbar.substr(toolbar.size() - 2), "\r\n");
  EXPECT_NE(toolbar.find("title=\"Print\""), std::string::npos);
  EXPECT_NE(toolbar.find("title=\"Last\""), std::string::npos);
}

TEST(ToolbarNavigation, PrintAndRefreshComeFirstByteForByte) {
  EXPECT_EQ(ToolbarNavigation(kSid, 1, 1, true),
            "<div class=\"td divider\">&nbsp;</div><ul class=\"td nav\"><li><input class=\"nav print_button\" "
            "type=\"button\" value=\"\" title=\"Print\" onclick=\"window.open(window.location + '&print=1', "
            "'_blank')\"/></li></ul><div class=\"td divider\">&nbsp;</div><ul class=\"td nav\"><li><input "
            "class=\"nav refresh_button\" type=\"button\" value=\"\" title=\"Refresh\" "
            "onclick=\"window.location.reload(true)\"/></li></ul>");
}

TEST(ToolbarNavigation, PageButtonsOnlyForSeveralPagesInSeparateFiles) {
  const std::string print_refresh = ToolbarNavigation(kSid, 1, 1, true);
  EXPECT_EQ(ToolbarNavigation(kSid, 1, 5, false), print_refresh);
  EXPECT_EQ(ToolbarNavigation(kSid, 1, 1, true), print_refresh);
  EXPECT_GT(ToolbarNavigation(kSid, 1, 2, true).size(), print_refresh.size());
}

TEST(ToolbarNavigation, FirstPageOfFive) {
  const std::string html = ToolbarNavigation(kSid, 1, 5, true);
  const std::string print_refresh = ToolbarNavigation(kSid, 1, 1, true);
  EXPECT_EQ(html.substr(print_refresh.size()),
            "<div class=\"td divider\">&nbsp;</div><input class=\"td nav first_button\" type=\"button\" "
            "name=\"first\" value=\"\" disabled=disabled title=\"First\" onclick=\"" + R("1") + "\"/>"
            "<div class=\"td divider\">&nbsp;</div><input class=\"td nav prev_button\" type=\"button\" "
            "name=\"prev\" value=\"\" disabled=disabled title=\"Previous\" onclick=\"" + R("0") + "\"/>"
            "<input class=\"td input center\" type=\"text\" name=\"page\" value=\"1\" size=\"4\" onchange=\"" +
            R("' + document.getElementById('FrReportPageN').value + '") +
            "\" title=\"Enter page\" id=\"FrReportPageN\"/><div class=\"td delim\">/</div>"
            "<input class=\"td input center\" type=\"text\" value=\"5\" size=\"4\" readonly=\"readonly\" "
            "title=\"Total pages\"/>"
            "<input class=\"td nav next_button\" type=\"button\" name=\"next\" value=\"\"  title=\"Next\" "
            "onclick=\"" + R("2") + "\"/>"
            "<div class=\"td divider\">&nbsp;</div><input class=\"td nav last_button\" type=\"button\" "
            "name=\"last\" value=\"\"  title=\"Last\" onclick=\"" + R("5") + "\"/>");
}

TEST(ToolbarNavigation, LastPageOfFiveDisablesNextAndLast) {
  const std::string html = ToolbarNavigation(kSid, 5, 5, true);
  EXPECT_NE(html.find("name=\"first\" value=\"\"  title=\"First\""), std::string::npos);
  EXPECT_NE(html.find("name=\"prev\" value=\"\"  title=\"Previous\" onclick=\"" + R("4")), std::string::npos);
  EXPECT_NE(html.find("name=\"next\" value=\"\" disabled=disabled title=\"Next\" onclick=\"" + R("6")),
            std::string::npos);
  EXPECT_NE(html.find("name=\"last\" value=\"\" disabled=disabled title=\"Last\" onclick=\"" + R("5")),
            std::string::npos);
}

}  // namespace
}  // namespace rs
