/*
 * Tests server-side include expansion: ExpandSSI takes text, a global and a local variable
 * collection (either may be null) and a base folder, replaces each well-formed echo directive with
 * a variable's value and each include directive with the expanded content of a file under the base
 * folder, and drops any directive it cannot satisfy. The global collection is consulted first, and
 * a missing or empty global value lets the local one show. The fixture builds a temporary base
 * folder holding nested and self-including files, plus a file outside it. TfrxSSIStream is checked
 * to run the same expansion on its Content through Prepare.
 */
#include "server/web/ssi_stream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/file_system.h"
#include "server/web/server_variables.h"

namespace rs {
namespace {

TEST(SsiExpansionTest, DirectivesAndEdgeCases) {
  TfrxServerVariables global;
  global.AddVariable("TITLE", "Sales");
  global.AddVariable("A", "1");
  // EVIL's value is itself a directive, so the "value not re-expanded" case proves echoed text is
  // inserted as it is and not scanned again.
  global.AddVariable("EVIL", "<!--#echo var=\"TITLE\"-->");
  // An empty global SERVER_NAME lets the local value through, while the non-empty global SHADOWED
  // hides the local one.
  global.AddVariable("SERVER_NAME", "");
  global.AddVariable("SHADOWED", "global");
  TfrxServerVariables local;
  local.AddVariable("SERVER_NAME", "local server");
  local.AddVariable("SHADOWED", "local");
  local.AddVariable("ONLY_LOCAL", "L");

  struct Case {
    const char* name;
    std::string in;
    std::string out;
  } cases[] = {
      {"no directive", "<html>plain \xC3\xA9 text</html>", "<html>plain \xC3\xA9 text</html>"},
      {"empty text", "", ""},
      {"ordinary comment", "a<!-- x -->b<!---->c", "a<!-- x -->b<!---->c"},
      {"echo", "<h1><!--#echo var=\"TITLE\"--></h1>", "<h1>Sales</h1>"},
      {"unset removed", "[<!--#echo var=\"NOPE\"-->]", "[]"},
      {"names case-sensitive", "[<!--#echo var=\"title\"-->]", "[]"},
      {"value not re-expanded", "<!--#echo var=\"EVIL\"-->", "<!--#echo var=\"TITLE\"-->"},
      {"blanks before quote", "<!--#echo var   =  \"A\"  -->", "1"},
      {"adjacent directives", "<!--#echo var=\"A\"--><!--#echo var=\"A\"-->", "11"},
      {"closed by ---> tail", "x<!--#echo var=\"A\"--->y", "x1y"},
      {"unknown directive removed", "a<!--#config x=\"1\"-->b", "ab"},
      {"no keyword removed", "a<!--#-->b<!--# -->c", "abc"},
      {"keyword without quotes removed", "a<!--#echo var=A-->b<!--#echo var=\"A-->c", "abc"},
      {"echo wins over include", "<!--#echo var=\"A\" include virtual=\"x\"-->", "1"},
      {"keyword needs one blank", "a<!--#echo  var=\"A\"-->b", "ab"},
      {"keyword case-sensitive", "a<!--#ECHO VAR=\"A\"-->b", "ab"},
      {"unterminated passes through", "a<!--#echo var=\"A\"-->b<!--#echo var=\"A\" c",
       "a1b<!--#echo var=\"A\" c"},
      {"unterminated opener at end", "ab<!--#", "ab<!--#"},
      {"local shows through empty global", "<!--#echo var=\"SERVER_NAME\"-->", "local server"},
      {"global hides local", "<!--#echo var=\"SHADOWED\"-->", "global"},
      {"local only", "<!--#echo var=\"ONLY_LOCAL\"-->", "L"},
      {"missing include removed", "a<!--#include virtual=\"no-such-file.html\"-->b", "ab"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExpandSSI(c.in, &global, &local, "./"), c.out) << c.name;
  }
}

TEST(SsiExpansionTest, WithoutLocalVariablesAnEmptyGlobalYieldsNothing) {
  TfrxServerVariables global;
  global.AddVariable("SERVER_NAME", "");
  // With no local collection an empty global value yields nothing, and a null global collection is
  // accepted.
  EXPECT_EQ(ExpandSSI("[<!--#echo var=\"SERVER_NAME\"-->]", &global, nullptr, "./"), "[]");
  EXPECT_EQ(ExpandSSI("[<!--#echo var=\"X\"-->]", nullptr, nullptr, "./"), "[]");
}

class SsiIncludeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = ::testing::TempDir() + "/ssi_include_test/";
    // Clearing the folder first keeps files from an earlier run from changing the results.
    std::filesystem::remove_all(base_);
    ASSERT_TRUE(ForceDirectories(base_ + "sub"));
    Write("part.html", "<p><!--#echo var=\"TITLE\"--></p>");
    Write("sub/nested.html", "[<!--#include virtual=\"part.html\"-->]");
    // loop.html includes itself, and each level adds one "x", so the output length equals the
    // include depth reached.
    Write("loop.html", "x<!--#include virtual=\"loop.html\"-->");
    ASSERT_TRUE(ForceDirectories(base_ + "inner"));
    // A file outside the base folder that a ".." path would reach.
    outside_ = ::testing::TempDir() + "/ssi_outside.html";
    ASSERT_TRUE(WriteWholeFile(outside_, "SECRET"));
    vars_.AddVariable("TITLE", "Sales");
  }
  void Write(const std::string& name, const std::string& text) {
    ASSERT_TRUE(WriteWholeFile(base_ + name, text));
  }
  std::string Expand(const std::string& text) { return ExpandSSI(text, &vars_, nullptr, base_); }

  std::string base_;
  std::string outside_;
  TfrxServerVariables vars_;
};

TEST_F(SsiIncludeTest, IncludedFilesAreExpandedWithTheSameVariables) {
  EXPECT_EQ(Expand("a<!--#include virtual=\"part.html\"-->b"), "a<p>Sales</p>b");
  // Include paths always start at the base folder, also inside an included file.
  Write("sub/part.html", "WRONG");
  EXPECT_EQ(Expand("<!--#include virtual=\"sub/nested.html\"-->"), "[<p>Sales</p>]");
  // A backslash works as a path separator too.
  EXPECT_EQ(Expand("<!--#include virtual=\"sub\\nested.html\"-->"), "[<p>Sales</p>]");
}

TEST_F(SsiIncludeTest, StreamPrepareUsesItsBasePathAndBothCollections) {
  TfrxServerVariables local;
  local.AddVariable("TITLE", "from local");
  TfrxServerVariables empty_global;
  TfrxSSIStream stream;
  EXPECT_EQ(stream.BasePath, "./");
  stream.BasePath = base_;
  stream.Variables = &empty_global;
  stream.LocalVariables = &local;
  stream.Content() = "<!--#include virtual=\"part.html\"-->";
  // Prepare replaces Content in place; TITLE comes from the local collection because the global
  // one is empty.
  stream.Prepare();
  EXPECT_EQ(stream.Content(), "<p>from local</p>");
}

TEST_F(SsiIncludeTest, SelfIncludeStopsAtTheDepthLimit) {
  const std::string out = Expand("<!--#include virtual=\"loop.html\"-->");
  EXPECT_EQ(out, std::string(kMaxIncludeDepth, 'x'));
}

TEST_F(SsiIncludeTest, PathsLeavingTheBaseFolderYieldNothing) {
  const std::string escape = "../" + std::filesystem::path(outside_).filename().string();
  ASSERT_TRUE(FileExists(base_ + escape));  // the file is really there to be reached
  const char* paths[] = {
      "../ssi_outside.html", "inner/../../ssi_outside.html", "..\\ssi_outside.html",
      "inner\\..\\part.html", "..",  // a ".." step is refused even when it stays inside
  };
  for (const char* path : paths) {
    EXPECT_EQ(Expand(std::string("a<!--#include virtual=\"") + path + "\"-->b"), "ab") << path;
  }
  // A rooted path, a backslash-rooted path, a drive-prefixed path and a drive-relative name are
  // all refused, even though part.html exists in base_.
  const std::string absolute[] = {outside_, "\\" + outside_.substr(1), "C:" + outside_, "c:part.html"};
  for (const std::string& path : absolute) {
    EXPECT_EQ(Expand("a<!--#include virtual=\"" + path + "\"-->b"), "ab") << path;
  }
  // Names that merely contain dots are ordinary.
  Write("a..b.html", "ok");
  // Only a whole ".." path step is refused, not dots inside a file name.
  EXPECT_EQ(Expand("<!--#include virtual=\"a..b.html\"-->"), "ok");
}

TEST_F(SsiIncludeTest, AFolderNamedByAnIncludeYieldsNothingAndExpansionGoesOn) {
  // Naming a folder yields nothing, and the echo that follows is still expanded.
  EXPECT_EQ(Expand("a<!--#include virtual=\"sub\"-->b<!--#echo var=\"TITLE\"-->"), "abSales");
}

}  // namespace
}  // namespace rs
