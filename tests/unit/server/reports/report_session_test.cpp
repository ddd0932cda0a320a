// Report runs with the real engine, cache and configuration store, on templates that need no
// database: what reaches the cache key, what a failed load or a missing password leaves behind,
// and the dialog hand-over to the desktop client and to browsers.
#include "server/reports/report_session.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/model/memo_view.h"
#include "engine/prepared/prepared_pages.h"
#include "platform/file_system.h"
#include "server/reports/report_runs.h"
#include "server/sessions/server_cache.h"
#include "test_config.h"

namespace rs {
namespace {

namespace fs = std::filesystem;

// A printf template with three %s slots: attributes for the report element, an optional dialog
// page placed before the report page, and the text of the one memo.
const char kEcho[] = R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport ReportOptions.Name="Echo" %s>
  %s
  <TfrxReportPage Name="Page1">
    <TfrxReportTitle Name="Title" Top="0" Height="40">
      <TfrxMemoView Name="Who" Width="300" Height="20" Text="%s"/>
    </TfrxReportTitle>
  </TfrxReportPage>
</TfrxReport>
)";

// The texts of the memos on the first page of a prepared report file, joined by "|".
std::string FirstPageTexts(const std::string& fp3_file) {
  // Loads a prepared report file and walks every component on page 0, collecting the text of each
  // memo view with "|" after it.
  engine::TfrxPreparedPages pages;
  pages.LoadFromFile(fp3_file);
  std::string texts;
  engine::ForEachDescendant(*pages.GetPage(0), [&](const engine::TfrxComponent& c) {
    if (auto* memo = dynamic_cast<const engine::TfrxCustomMemoView*>(&c)) texts += memo->Text + "|";
  });
  return texts;
}

// The edit's starting text "nobody" shows whether an answer reached the report. The mrOk button
// lets the page close as accepted.
const char kDialog[] = R"(<TfrxDialogPage Name="Ask" Width="300" Height="200">
    <TfrxEditControl Name="Name" Left="10" Top="10" Width="100" Height="20" Text="nobody"/>
    <TfrxButtonControl Name="Ok" Left="10" Top="40" Width="80" Height="24" Caption="OK" ModalResult="mrOk"/>
  </TfrxDialogPage>)";

std::string Template(const std::string& options, const std::string& dialog, const std::string& text) {
  // Output longer than the buffer is cut off by snprintf, so the assembled templates must stay
  // under 2048 bytes.
  char buffer[2048];
  std::snprintf(buffer, sizeof buffer, kEcho, options.c_str(), dialog.c_str(), text.c_str());
  return buffer;
}

// Each test gets its own temporary folder with reports, htdocs and cache subfolders. These are
// registered as the global cache and run list, and everything is undone in TearDown.
class ReportSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A slice of a fresh session id makes the folder name differ from run to run.
    dir = ::testing::TempDir() + "report_session_" + NewSessionId().substr(5, 8) + "/";
    fs::create_directories(dir + "reports");
    fs::create_directories(dir + "htdocs");
    fs::create_directories(dir + "cache");
    // No database connection is configured, and the FRP and HTML exports are on. FRP is the format
    // every run asks for, and HTML serves the browser dialogs.
    test::LoadConfig({{"server.reports.path", dir + "reports/"},
                      {"server.database.connection", "none"},
                      {"server.exports.fp3.active", "yes"},
                      {"server.exports.html.active", "yes"}});
    TfrxServerCache::Settings settings;
    settings.path = dir + "cache/";
    cache = std::make_unique<TfrxServerCache>(settings, [](const std::string&) { return 300; }, false);
    SetGlobalCache(cache.get());
    SetGlobalReportRuns(&runs);
    // echo.fr3 prints the Who variable and the login and group. The cache key must therefore take
    // in both the variables and the login.
    WriteWholeFile(dir + "reports/echo.fr3", Template("", "", "[Who]|[AUTHLOGIN]|[AUTHGROUP]"));
  }
  // The runs are stopped before the cache and the run list are unregistered and destroyed, because
  // a running report may still use them.
  void TearDown() override {
    runs.StopAll();
    SetGlobalReportRuns(nullptr);
    SetGlobalCache(nullptr);
    cache.reset();
    GlobalConfig().Clear();
    fs::remove_all(dir);
  }
  // Every call gets a fresh session id, so each run writes to its own folder under htdocs.
  TfrxReportInputs Inputs(const std::string& report) {
    TfrxReportInputs in;
    in.root_path = dir + "htdocs/";
    in.session_id = NewSessionId();
    in.reports_path = dir + "reports/";
    in.file_name = in.reports_path + report;
    in.format = sfFRP;
    return in;
  }
  // Starts the run and waits for its first hand-over: the finished result, a failure, or a dialog.
  TfrxReportOutputs Run(TfrxReportInputs in) {
    auto run = TfrxReportSession::Create(std::move(in));
    EXPECT_TRUE(run->Start(runs));
    return run->WaitForHandOver(0, nullptr);
  }
  std::string dir;
  TfrxReportRuns runs;
  std::unique_ptr<TfrxServerCache> cache;
};

TEST_F(ReportSessionTest, CacheKeyIsTheReportVariablesWithLoginButNotTheFormat) {
  auto in = [&](const std::string& who, const std::string& login, TfrxServerFormat format) {
    TfrxReportInputs i = Inputs("echo.fr3");
    i.variables = {{"Who", "'" + who + "'"}};
    i.user_login = login;
    i.user_group = login.empty() ? "" : "staff";
    i.format = format;
    return i;
  };
  // The first run prepares the report and fills the cache with one entry.
  ASSERT_FALSE(Run(in("ann", "", sfFRP)).result.document.empty());
  EXPECT_EQ(cache->Count(), 1);
  struct Case {
    TfrxReportInputs inputs;
    bool hit;
  };
  // A hit means the run found a cached result and added no entry.
  Case cases[] = {
      {in("ann", "", sfFRP), true},
      {in("ann", "", sfPDF), true},  // the format is no variable: one prepared result serves all
      {in("bob", "", sfFRP), false},
      {in("ann", "ann", sfFRP), false},  // AUTHLOGIN differs
  };
  for (Case& c : cases) {
    const int64_t before = cache->Count();
    Run(std::move(c.inputs));
    // An unchanged count means the run was served from the cache.
    EXPECT_EQ(cache->Count() == before, c.hit);
  }
}

// A missing file and a file that fails to parse give different messages. Neither one adds an entry
// to the cache.
TEST_F(ReportSessionTest, ALoadFailureNeitherPreparesNorTouchesTheCache) {
  WriteWholeFile(dir + "reports/broken.fr3", "<TfrxReport><unclosed></TfrxReport>");
  const TfrxReportOutputs missing = Run(Inputs("missing.fr3"));
  EXPECT_FALSE(missing.active);
  EXPECT_EQ(missing.report_message, "Report not found: missing.fr3");
  EXPECT_TRUE(missing.result.document.empty());
  const TfrxReportOutputs broken = Run(Inputs("broken.fr3"));
  EXPECT_EQ(broken.report_message, "Report load error. broken.fr3");
  EXPECT_EQ(cache->Count(), 0);
}

// Without the password the run stops and asks for authentication, and nothing is cached. With the
// right password the report is prepared.
TEST_F(ReportSessionTest, APasswordReportWantsThePassword) {
  WriteWholeFile(dir + "reports/secret.fr3", Template("ReportOptions.Password=\"pw\"", "", "x"));
  const TfrxReportOutputs without = Run(Inputs("secret.fr3"));
  EXPECT_TRUE(without.auth);
  EXPECT_EQ(without.report_message, "Authentification required");
  EXPECT_EQ(cache->Count(), 0);
  TfrxReportInputs with = Inputs("secret.fr3");
  with.password = "pw";
  const TfrxReportOutputs out = Run(std::move(with));
  EXPECT_FALSE(out.auth);
  EXPECT_FALSE(out.result.document.empty());
}

// A native client receives the dialog page as result.frm in the session folder. The run accepts
// one answer for that page.
TEST_F(ReportSessionTest, NativeDialogHandOverAcceptsOneAnswerPerPage) {
  WriteWholeFile(dir + "reports/ask.fr3", Template("", kDialog, "[Name.Text]"));
  TfrxReportInputs in = Inputs("ask.fr3");
  in.native_client = true;
  const std::string folder = in.root_path + in.session_id;
  auto run = TfrxReportSession::Create(std::move(in));
  ASSERT_TRUE(run->Start(runs));
  TfrxReportOutputs at_dialog = run->WaitForHandOver(0, nullptr);
  ASSERT_TRUE(at_dialog.dialog_active);
  EXPECT_EQ(at_dialog.result.document, folder + "/result.frm");
  EXPECT_TRUE(run->Busy() == false);  // waiting for its client: the session may expire
  std::string page = *ReadWholeFile(folder + "/result.frm");
  // The answer is the served page text with the edit's text changed from "nobody" to "Zoe".
  const std::string answered = page.replace(page.find("nobody"), 6, "Zoe");
  int shown = 0;
  // DeliverAnswer writes the number of hand-overs already seen into shown. Passing that to
  // WaitForHandOver makes it wait for the next hand-over rather than the dialog one.
  ASSERT_TRUE(run->DeliverAnswer(answered, {}, &shown));
  // The page has already been answered, so a second submission is refused.
  EXPECT_FALSE(run->DeliverAnswer("<x/>", {}, &shown));  // a second submission of the same page
  const TfrxReportOutputs done = run->WaitForHandOver(shown, nullptr);
  EXPECT_FALSE(done.active);
  ASSERT_FALSE(done.result.document.empty());
  EXPECT_EQ(done.report_message, "");
  // Results of dialog runs are kept under the run's id only.
  EXPECT_EQ(cache->ReportNameOfId(folder.substr(folder.rfind('/') + 1)), "ask.fr3");
}

// DeliverAnswer accepts text it cannot read. The run then ends, and its message names the dialog
// page.
TEST_F(ReportSessionTest, AnUnreadableNativeAnswerEndsTheRunSayingSo) {
  WriteWholeFile(dir + "reports/ask.fr3", Template("", kDialog, "[Name.Text]"));
  TfrxReportInputs in = Inputs("ask.fr3");
  in.native_client = true;
  auto run = TfrxReportSession::Create(std::move(in));
  ASSERT_TRUE(run->Start(runs));
  ASSERT_TRUE(run->WaitForHandOver(0, nullptr).dialog_active);
  int shown = 0;
  ASSERT_TRUE(run->DeliverAnswer("<TfrxDialogPage Name=", {}, &shown));
  const TfrxReportOutputs done = run->WaitForHandOver(shown, nullptr);
  EXPECT_FALSE(done.active);
  EXPECT_EQ(done.report_message, "Dialog form error: the answers to the dialog page Ask could not be read");
}

TEST_F(ReportSessionTest, TerminateEndsARunWaitingAtADialog) {
  WriteWholeFile(dir + "reports/ask.fr3", Template("", kDialog, "[Name.Text]"));
  TfrxReportInputs in = Inputs("ask.fr3");
  in.native_client = true;
  const std::string folder = in.root_path + in.session_id;
  auto run = TfrxReportSession::Create(std::move(in));
  ASSERT_TRUE(run->Start(runs));
  ASSERT_TRUE(run->WaitForHandOver(0, nullptr).dialog_active);
  run->Terminate();
  // 1 skips the dialog hand-over already seen. After the run ends, the last document is still the
  // dialog page.
  const TfrxReportOutputs out = run->WaitForHandOver(1, nullptr);
  EXPECT_FALSE(out.active);
  EXPECT_EQ(out.result.document, folder + "/result.frm");  // nothing exported after the dialog
  EXPECT_EQ(cache->Count(), 0);
}

// The page name contains an underscore, and RadioButton1's name is a prefix of RadioButton10's.
// Field names and radio values must keep the two apart.
const char kBrowserDialog[] = R"(<TfrxDialogPage Name="Page_1" Caption="Who?" Width="300" Height="200">
    <TfrxEditControl Name="Name" Left="10" Top="10" Width="100" Height="20" Text="nobody"/>
    <TfrxDateEditControl Name="Day" Left="150" Top="10" Width="100" Height="20" Date="2024-01-31"/>
    <TfrxRadioButtonControl Name="RadioButton1" Left="10" Top="40" Width="100" Height="20" Checked="True"/>
    <TfrxRadioButtonControl Name="RadioButton10" Left="10" Top="70" Width="100" Height="20"/>
    <TfrxButtonControl Name="Ok" Left="10" Top="100" Width="80" Height="24" Caption="OK" ModalResult="mrOk"/>
  </TfrxDialogPage>)";

// A browser gets the dialog as form.html in the session folder. Its hidden fields carry the report
// and session id, and its inputs are named "<page>_<control>". The radio group's inputs are named
// after the page.
TEST_F(ReportSessionTest, BrowserDialogIsAFormWhoseFieldsContinueTheRun) {
  WriteWholeFile(dir + "reports/ask.fr3",
                 Template("", kBrowserDialog, "[Name.Text]:[IIF(RadioButton1.Checked, 1, 0)][IIF(RadioButton10.Checked, 1, 0)]"));
  TfrxReportInputs in = Inputs("ask.fr3");
  const std::string session = in.session_id;
  const std::string folder = in.root_path + session;
  auto run = TfrxReportSession::Create(std::move(in));
  ASSERT_TRUE(run->Start(runs));
  const TfrxReportOutputs at_dialog = run->WaitForHandOver(0, nullptr);
  ASSERT_TRUE(at_dialog.dialog_active);
  EXPECT_EQ(at_dialog.result.document, folder + "/form.html");
  const std::string form = *ReadWholeFile(folder + "/form.html");
  EXPECT_NE(form.find("<input type=\"hidden\" name=\"report\" value=\"ask.fr3\">"), std::string::npos);
  EXPECT_NE(form.find("<input type=\"hidden\" name=\"sessionid\" value=\"" + session + "\">"), std::string::npos);
  EXPECT_NE(form.find("name=\"Page_1_Name\" value=\"nobody\""), std::string::npos);
  EXPECT_NE(form.find("<input type=\"radio\" name=\"Page_1\" value=\"Page_1_RadioButton10\" >"), std::string::npos);

  int shown = 0;
  // The answers arrive as quoted request variables; "report" is not a control and matches none.
  ASSERT_TRUE(run->DeliverAnswer("", {{"report", "'ask.fr3'"}, {"Page_1_Name", "'Zoe'"}, {"Page_1", "'Page_1_RadioButton10'"}},
                                 &shown));
  const TfrxReportOutputs done = run->WaitForHandOver(shown, nullptr);
  EXPECT_FALSE(done.active);
  EXPECT_EQ(done.report_message, "");
  ASSERT_FALSE(done.result.document.empty());
  // "Zoe:01|" shows the edit took the answer and the radio group moved from RadioButton1 to
  // RadioButton10.
  EXPECT_EQ(FirstPageTexts(done.result.document), "Zoe:01|");
}

// An answer that makes preparation fail ends the run with the error message and no document; the
// form is not shown again.
TEST_F(ReportSessionTest, AnAnswerThatFailsTheReportGetsTheErrorsNotTheFormAgain) {
  WriteWholeFile(dir + "reports/ask.fr3", Template("", kBrowserDialog, "[Day.Date]"));
  auto run = TfrxReportSession::Create(Inputs("ask.fr3"));
  ASSERT_TRUE(run->Start(runs));
  ASSERT_TRUE(run->WaitForHandOver(0, nullptr).dialog_active);
  int shown = 0;
  ASSERT_TRUE(run->DeliverAnswer("", {{"Page_1_Day", "'31.01.2024'"}}, &shown));
  const TfrxReportOutputs done = run->WaitForHandOver(shown, nullptr);
  EXPECT_FALSE(done.active);
  EXPECT_EQ(done.result.document, "");
  EXPECT_NE(done.report_message.find("Report prepare error: '31.01.2024' is not a valid date"), std::string::npos)
      << done.report_message;
}

TEST_F(ReportSessionTest, AFormThatCannotBeWrittenEndsTheRunWithItsReason) {
  WriteWholeFile(dir + "reports/ask.fr3", Template("", kBrowserDialog, "[Name.Text]"));
  TfrxReportInputs in = Inputs("ask.fr3");
  const std::string folder = in.root_path + in.session_id;
  // Creating a folder at form.html's path makes writing the form fail. The run then ends with that
  // reason, shows no dialog and caches nothing.
  fs::create_directories(folder + "/form.html");  // a folder where the file should go
  const TfrxReportOutputs out = Run(std::move(in));
  EXPECT_FALSE(out.active);
  EXPECT_FALSE(out.dialog_active);
  EXPECT_EQ(out.result.document, "");
  EXPECT_EQ(out.report_message, "Dialog form error: the dialog page Page_1 could not be written");
  EXPECT_EQ(cache->Count(), 0);
}

}  // namespace
}  // namespace rs
