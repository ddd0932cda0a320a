/*
 * Tests TfrxServerTemplate, which loads a page template by name and substitutes <!--#echo
 * var="..."--> directives from its variable list on Prepare. A .html file in the configured
 * templates folder is used in place of the built-in text. TemplateStrings gives the lines, with
 * directives before Prepare and substituted after it. Text gives them joined with CR LF after each
 * line. The fixture points the global configuration at a fresh folder so each test can plant
 * template files. BuiltInTemplate is checked on its own for known names and exact texts.
 */
#include "server/web/server_template.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "server/core/config.h"

namespace rs {
namespace {

using Lines = std::vector<std::string>;

// This is the exact one-line built-in error404 text, with one echo directive for ERROR.
const std::string kError404 =
    "<html><head><title>Not found</title></head><body><h1><b>ERROR 404</b><br>Not found</h1>"
    "<h3><!--#echo var=\"ERROR\"--></h3><body></html>";

// Points the global configuration at a fresh templates folder for each test.
class ServerTemplateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder name is fixed and wiped before use, so each test starts with no template files.
    folder_ = ::testing::TempDir() + "/web_templates_test/";
    std::filesystem::remove_all(folder_);
    ASSERT_TRUE(ForceDirectories(folder_));
    const std::string xml = "<servers><server><http desc=\"HTTP\"><set name=\"TemplatesPath\" value=\"" +
                            folder_ + "\"/></http></server></servers>";
    ASSERT_EQ(GlobalConfig().LoadFromStream(xml), S_OK_CODE);
    // Keys are read back in lower case with dots between sections, and the path must come back
    // unchanged.
    ASSERT_EQ(GlobalConfig().GetValue("server.http.templatespath"), folder_);
  }
  void TearDown() override { GlobalConfig().Clear(); }
  void Write(const std::string& name, const std::string& text) {
    ASSERT_TRUE(WriteWholeFile(folder_ + name, text));
  }

  std::string folder_;
  TfrxServerTemplate page_;
};

TEST_F(ServerTemplateTest, BuiltInNotFoundPageByteForByte) {
  page_.SetTemplate("error404");
  // Before Prepare, the lines are the template text itself, directive still in place.
  EXPECT_EQ(page_.TemplateStrings(), Lines{kError404});
  page_.Variables().AddVariable("ERROR", "Report sales.fr3 not found<br>Server message");
  page_.Prepare();
  // Text ends each line with CR LF, the only line included.
  EXPECT_EQ(page_.Text(),
            "<html><head><title>Not found</title></head><body><h1><b>ERROR 404</b><br>Not found</h1>"
            "<h3>Report sales.fr3 not found<br>Server message</h3><body></html>\r\n");
}

TEST_F(ServerTemplateTest, FileInTemplatesFolderReplacesTheBuiltInText) {
  // The file has a leading UTF-8 byte order mark, one CR LF break, one bare LF break, and a
  // two-byte UTF-8 character in the last line.
  Write("error404.html", "\xEF\xBB\xBF<h1>Missing</h1>\r\n<p><!--#echo var=\"ERROR\"--></p>\n\xC3\xA9nd");
  page_.SetTemplate("error404");
  // The lines lose the mark and both kinds of break, and the bytes of the last line stay as they
  // are.
  EXPECT_EQ(page_.TemplateStrings(), (Lines{"<h1>Missing</h1>", "<p><!--#echo var=\"ERROR\"--></p>", "\xC3\xA9nd"}));
  page_.Variables().AddVariable("ERROR", "gone");
  page_.Prepare();
  EXPECT_EQ(page_.Text(), "<h1>Missing</h1>\r\n<p>gone</p>\r\n\xC3\xA9nd\r\n");
}

TEST_F(ServerTemplateTest, ValuesWithLineBreaksBecomeSeveralLines) {
  page_.SetTemplate("list_header");
  page_.Variables().AddVariable("HEADER", "Group\r\nA");
  page_.Prepare();
  // A CR LF inside a value splits the prepared line in two.
  EXPECT_EQ(page_.TemplateStrings(),
            (Lines{"<tr><td bgcolor=\"#DDDDDD\" colspan=\"2\"><b>Group", "A</b></td></tr>"}));
}

TEST_F(ServerTemplateTest, NameWithoutFileOrBuiltInLeavesTheLinesAsTheyAre) {
  page_.SetTemplate("index");  // exists only as a file
  // An unknown name gives no lines and an empty Text, not an error.
  EXPECT_TRUE(page_.TemplateStrings().empty());
  page_.Prepare();
  EXPECT_EQ(page_.Text(), "");

  page_.SetTemplate("list_end");
  page_.SetTemplate("Error404");  // built-in names are case-sensitive
  // A name that matches nothing leaves the previous template's lines in place.
  EXPECT_EQ(page_.TemplateStrings(), Lines{"</table>"});

  Write("index.html", "<title><!--#echo var=\"TITLE\"--></title><frame src=\"<!--#echo var=\"INDEX\"-->\">");
  page_.SetTemplate("index");
  page_.Variables().AddVariable("TITLE", "Sales");
  page_.Variables().AddVariable("INDEX", "/sid_f00/index.html");
  page_.Prepare();
  EXPECT_EQ(page_.Text(), "<title>Sales</title><frame src=\"/sid_f00/index.html\">\r\n");
}

TEST_F(ServerTemplateTest, ClearEmptiesLinesAndVariables) {
  page_.SetTemplate("list_line");
  page_.Variables().AddVariable("NAME", "x");
  // Clear drops both the lines and the variables added before.
  page_.Clear();
  EXPECT_TRUE(page_.TemplateStrings().empty());
  EXPECT_EQ(page_.Variables().Count(), 0u);
}

TEST_F(ServerTemplateTest, UnreadableTemplateFileIsAnError) {
  // Root reads a file even without permission bits, so the test cannot fail the read there.
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  Write("error500.html", "x");
  // Mode 0 makes the file exist but fail to open, and SetTemplate throws.
  ASSERT_EQ(chmod((folder_ + "error500.html").c_str(), 0), 0);
  EXPECT_THROW(page_.SetTemplate("error500"), std::runtime_error);
}

TEST(BuiltInTemplateTest, KnownNamesOnly) {
  for (const char* name : {"error404", "error500", "list_begin", "list_header", "list_line", "list_end",
                           "form_begin", "form_end", "form_label", "form_text", "form_date", "form_memo",
                           "form_checkbox", "form_radio", "form_select", "form_button", "print"}) {
    ASSERT_NE(BuiltInTemplate(name), nullptr) << name;
    // Each built-in text is a single line, free of CR and LF.
    EXPECT_EQ(std::string(BuiltInTemplate(name)).find_first_of("\r\n"), std::string::npos) << name;
  }
  // Names match exactly: a capital, a trailing blank or the empty name finds nothing, and index
  // and toolbar have no built-in text.
  for (const char* name : {"index", "toolbar", "Error404", "error404 ", ""})
    EXPECT_EQ(BuiltInTemplate(name), nullptr) << name;
}

TEST(BuiltInTemplateTest, TextsThatAreEasyToGetWrong) {
  const std::string generator = "<meta name=Generator content=\"Report Server\">";
  const std::string head = "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">";
  const std::string form_begin = BuiltInTemplate("form_begin");
  // rfind from position 0 returning 0 checks that the text starts with the given prefix.
  EXPECT_EQ(form_begin.rfind(head + generator + "<title><!--#echo var=\"TITLE\"--></title></head><body  bgcolor=", 0), 0u);
  EXPECT_NE(form_begin.find("text=\"#000000\" <!--#echo var=\"HTML_INIT\"-->><script>history.forward()</script>"),
            std::string::npos);
  const std::string print = BuiltInTemplate("print");
  EXPECT_EQ(print.rfind(head + generator + "<title>Print dialog</title></head><body><table", 0), 0u);
  EXPECT_NE(print.find("onclick=\"javascript: window.location='index.html';\" value=\"Cancel\">"), std::string::npos);
  // The length pins the whole print text beyond the two pieces checked.
  EXPECT_EQ(print.size(), 1806u);

  // The checkbox template has no blank after px;, while label and radio have one. The form output
  // tests expect the same.
  EXPECT_NE(std::string(BuiltInTemplate("form_checkbox")).find("-->px;color: <!--"), std::string::npos);
  EXPECT_NE(std::string(BuiltInTemplate("form_label")).find("-->px; color: <!--"), std::string::npos);
  EXPECT_NE(std::string(BuiltInTemplate("form_radio")).find("-->px; color: <!--"), std::string::npos);
  // Text and date fields share one template text.
  EXPECT_STREQ(BuiltInTemplate("form_text"), BuiltInTemplate("form_date"));
  EXPECT_STREQ(BuiltInTemplate("list_line"),
               "<tr><td valign=\"top\"><a href=\"result?report=<!--#echo var=\"FILE\"-->\" target=_blank>"
               "<!--#echo var=\"NAME\"--></a></td><td><!--#echo var=\"DESCRIPTION\"--></td></tr>");
  EXPECT_STREQ(BuiltInTemplate("form_end"),
               "<tr height=\"10\"><td style=\"font-size:1px\" colspan=\"<!--#echo var=\"COLSPAN\"-->\">&nbsp;"
               "</td></tr></table></form></td></tr></table></body></html>");
  EXPECT_STREQ(BuiltInTemplate("error500"),
               "<html><head><title>Internal error</title></head><body><h1><b>ERROR 500</b><br>Internal error"
               "</h1><h3><!--#echo var=\"ERROR\"--></h3><body></html>");
}

}  // namespace
}  // namespace rs
