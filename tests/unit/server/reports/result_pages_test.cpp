/*
 * Tests the result-page helpers against templates written to a temporary folder. ResultIndexPage
 * fills index.html's TITLE, SESSION and INDEX echoes, and ResultToolbar fills toolbar.html's
 * reportid and navigation echoes. ToolbarNavigation builds the button markup that these tests
 * compare byte for byte. The fixture creates the folder, points the global TemplatesPath at it,
 * writes both templates and clears the config afterwards. The ResultDocuments family picks which
 * body document the index page names for each multipage and navigator combination. The plain TEST
 * cases call only ToolbarNavigation and do not use the fixture's templates.
 */
#include "server/reports/result_pages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/file_system.h"
#include "server/core/config.h"

namespace rs {
namespace {

using engine::LayeredResultDocuments;
using engine::ResultDocuments;
using engine::TableResultDocuments;

const std::string kSid = "sid_f0123456789abcdef0123456789abcdef";

// R builds the exact request script a page button carries for the "index." prefix. For example,
// R("2") gives frRequestServer('/' + kSid + '/index.2.html').
std::string R(const std::string& page) { return "frRequestServer('/" + kSid + "/index." + page + ".html')"; }

// Templates that show their variables plainly, in a folder of their own.
class ResultPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // remove_all clears files left in the shared temp directory, so every test starts from exactly
    // these two templates.
    folder_ = ::testing::TempDir() + "/result_pages_test/";
    std::filesystem::remove_all(folder_);
    ASSERT_TRUE(ForceDirectories(folder_));
    // TemplatesPath sits inside the http element, so the config store sees it in that section.
    const std::string xml = "<servers><server><http desc=\"HTTP\"><set name=\"TemplatesPath\" value=\"" +
                            folder_ + "\"/></http></server></servers>";
    ASSERT_EQ(GlobalConfig().LoadFromStream(xml), S_OK_CODE);
    // Each echo follows a fixed letter, so the expectations show which variable landed where. The
    // trailing "\r\n" in the expected pages is not in the template, so ResultIndexPage adds it.
    ASSERT_TRUE(WriteWholeFile(folder_ + "index.html",
                               "T=<!--#echo var=\"TITLE\"--> S=<!--#echo var=\"SESSION\"--> I=<!--#echo var=\"INDEX\"-->"));
    ASSERT_TRUE(WriteWholeFile(folder_ + "toolbar.html",
                               "<!--#echo var=\"reportid\"-->|<!--#echo var=\"navigation\"-->"));
  }
  // Clearing the global config keeps this folder's TemplatesPath out of later tests.
  void TearDown() override { GlobalConfig().Clear(); }

  std::string folder_;
};

TEST_F(ResultPagesTest, IndexNamesTheBodyDocumentOfTheFlags) {
  struct Case {
    ResultDocuments documents;
    bool multipage, navigator;
    // document is the expected body file name, relative to the session folder.
    const char* document;
  } cases[] = {
      {ResultDocuments(), true, true, "index.1.html"},
      {ResultDocuments(), true, false, "index.1.html"},
      {ResultDocuments(), false, true, "index.main.html"},
      {ResultDocuments(), false, false, "index.html"},
      // Pictures in a folder of their own take the table filter's page files with them.
      {TableResultDocuments("index.html", false), true, false, "index.files/1.html"},
      {TableResultDocuments("index.html", false), false, true, "index.files/main.html"},
      {TableResultDocuments("index.html", false), false, false, "index.html"},
      // Another result file name names the documents; the layered filter's pages keep theirs.
      {TableResultDocuments("report.html", true), true, false, "report.1.html"},
      {TableResultDocuments("report.html", true), false, true, "report.main.html"},
      {TableResultDocuments("report.html", true), false, false, "report.html"},
      {LayeredResultDocuments("report.html"), true, false, "index.1.html"},
      {LayeredResultDocuments("report.html"), false, true, "index.main.html"},
      {LayeredResultDocuments("report.html"), false, false, "report.html"},
  };
  for (const Case& c : cases) {
    // Several rows expect the same document name, so the trace only narrows a failure down to
    // those rows.
    SCOPED_TRACE(c.document);
    const std::string body = c.documents.Body(c.multipage, c.navigator);
    EXPECT_EQ(body, c.document);
    // INDEX is the body prefixed with "/" + kSid + "/". For example, "index.files/1.html" becomes
    // "/" + kSid + "/index.files/1.html".
    EXPECT_EQ(ResultIndexPage("Sales", kSid, body), "T=Sales S=" + kSid + " I=/" + kSid + "/" + c.document + "\r\n");
  }
  // With true as the second argument, TableResultDocuments keeps the default page prefix. The rows
  // built with false use "index.files/" instead.
  EXPECT_EQ(TableResultDocuments("index.html", true).page_prefix, ResultDocuments().page_prefix);
}

TEST(ToolbarNavigation, PageButtonsLoadThePageFilesWhereverTheyAre) {
  // Page 2 of 3 with prefix "index.files/" must send the next button to that folder's 3.html and
  // never to "index.3.html".
  const std::string html = ToolbarNavigation(kSid, "index.files/", 2, 3, true);
  EXPECT_NE(html.find("frRequestServer('/" + kSid + "/index.files/3.html')"), std::string::npos) << html;
  EXPECT_EQ(html.find("/index.3.html"), std::string::npos);
}

// Only the title is escaped, turning <, >, " and & into entities; the session and index strings
// pass through unchanged.
TEST_F(ResultPagesTest, TitleIsEscapedInTheIndexPage) {
  EXPECT_EQ(ResultIndexPage("<script>\"x\" & y", kSid, "index.html"),
            "T=&lt;script&gt;&quot;x&quot; &amp; y S=" + kSid + " I=/" + kSid + "/index.html\r\n");
}

// A missing template yields an empty string rather than a failure, for both the index page and the
// toolbar.
TEST_F(ResultPagesTest, MissingTemplateFilesGiveEmptyPages) {
  std::filesystem::remove(folder_ + "index.html");
  std::filesystem::remove(folder_ + "toolbar.html");
  EXPECT_EQ(ResultIndexPage("Sales", kSid, "index.1.html"), "");
  EXPECT_EQ(ResultToolbar(kSid, "index.", 1, 3, true, true), "");
}

// With the navigator flag false the toolbar is empty, even though toolbar.html exists.
TEST_F(ResultPagesTest, ToolbarIsEmptyWithoutNavigator) { EXPECT_EQ(ResultToolbar(kSid, "index.", 1, 3, true, false), ""); }

TEST_F(ResultPagesTest, ToolbarCarriesTheSessionAndTheButtons) {
  // The reportid echo becomes a hidden input carrying kSid, and the navigation echo becomes the
  // ToolbarNavigation markup (Print through Last).
  const std::string toolbar = ResultToolbar(kSid, "index.", 2, 3, true, true);
  EXPECT_EQ(toolbar.find("<input type=\"hidden\" name=\"object\" value=\"" + kSid + "\"/>|"), 0u);
  EXPECT_EQ(toolbar.substr(toolbar.size() - 2), "\r\n");
  EXPECT_NE(toolbar.find("title=\"Print\""), std::string::npos);
  EXPECT_NE(toolbar.find("title=\"Last\""), std::string::npos);
}

TEST(ToolbarNavigation, PrintAndRefreshComeFirstByteForByte) {
  // With a single page, the output is only the print group followed by the refresh group.
  EXPECT_EQ(ToolbarNavigation(kSid, "index.", 1, 1, true),
            "<div class=\"td divider\">&nbsp;</div><ul class=\"td nav\"><li><input class=\"nav print_button\" "
            "type=\"button\" value=\"\" title=\"Print\" onclick=\"window.open(window.location + '&print=1', "
            "'_blank')\"/></li></ul><div class=\"td divider\">&nbsp;</div><ul class=\"td nav\"><li><input "
            "class=\"nav refresh_button\" type=\"button\" value=\"\" title=\"Refresh\" "
            "onclick=\"window.location.reload(true)\"/></li></ul>");
}

TEST(ToolbarNavigation, PageButtonsOnlyForSeveralPagesInSeparateFiles) {
  const std::string print_refresh = ToolbarNavigation(kSid, "index.", 1, 1, true);
  // Five pages with the last argument false give no page buttons, the same output as a single
  // page.
  EXPECT_EQ(ToolbarNavigation(kSid, "index.", 1, 5, false), print_refresh);
  EXPECT_EQ(ToolbarNavigation(kSid, "index.", 1, 1, true), print_refresh);
  EXPECT_GT(ToolbarNavigation(kSid, "index.", 1, 2, true).size(), print_refresh.size());
}

TEST(ToolbarNavigation, FirstPageOfFive) {
  const std::string html = ToolbarNavigation(kSid, "index.", 1, 5, true);
  const std::string print_refresh = ToolbarNavigation(kSid, "index.", 1, 1, true);
  // On page 1, first and prev carry disabled=disabled, and prev still points at page 0. Next and
  // last keep two spaces where that attribute would go. The page field's onchange splices the
  // FrReportPageN value into the request path.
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
  // On the last page the disabling flips: next is disabled yet still points at page 6, one past
  // the total.
  const std::string html = ToolbarNavigation(kSid, "index.", 5, 5, true);
  EXPECT_NE(html.find("name=\"first\" value=\"\"  title=\"First\""), std::string::npos);
  EXPECT_NE(html.find("name=\"prev\" value=\"\"  title=\"Previous\" onclick=\"" + R("4")), std::string::npos);
  EXPECT_NE(html.find("name=\"next\" value=\"\" disabled=disabled title=\"Next\" onclick=\"" + R("6")),
            std::string::npos);
  EXPECT_NE(html.find("name=\"last\" value=\"\" disabled=disabled title=\"Last\" onclick=\"" + R("5")),
            std::string::npos);
}

}  // namespace
}  // namespace rs
