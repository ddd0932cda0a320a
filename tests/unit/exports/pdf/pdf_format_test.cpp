// The PDF row's writer: its settings as the server's configuration gives them, the outline rule
// (the setting and the report's own choice for the server, the outline alone on the command line),
// the title, and a failed export leaving no file behind.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/export/prepared_pages_builder.h"
#include "engine/model/band.h"
#include "engine/model/memo_view.h"
#include "engine/model/report.h"
#include "exports/pdf/pdf_format.h"
#include "exports/pdf/pdf_test_support.h"
#include "exports/settings_map.h"

namespace rs::engine {
namespace {

using namespace pdf_test;

// ReadPdfSettings reads each key as true only when it is exactly "yes", so "Yes" is false.
// Settings read this way also set outline_when_shown. A default PdfSettings, as used on the
// command line, has outline on and outline_when_shown off.
TEST(PdfFormatTest, SettingsComeFromTheSectionWithYesAsTheOnlyTrue) {
  const PdfSettings site = ReadPdfSettings(SettingsMap(SettingsValues{
      {"printoptimized", "no"}, {"outline", "yes"}, {"background", "no"}, {"htmltags", "yes"}}));
  EXPECT_FALSE(site.print_optimized);
  EXPECT_TRUE(site.outline);
  EXPECT_TRUE(site.outline_when_shown) << "the server also asks the report";
  EXPECT_FALSE(site.background);
  EXPECT_TRUE(site.html_tags);

  const PdfSettings inverted = ReadPdfSettings(SettingsMap(SettingsValues{
      {"printoptimized", "yes"}, {"outline", "Yes"}, {"background", "yes"}, {"htmltags", "no"}}));
  EXPECT_TRUE(inverted.print_optimized);
  EXPECT_FALSE(inverted.outline) << "only \"yes\" is yes";
  EXPECT_TRUE(inverted.background);
  EXPECT_FALSE(inverted.html_tags);

  const PdfSettings command_line;
  EXPECT_TRUE(command_line.outline);
  EXPECT_FALSE(command_line.outline_when_shown);
}

TEST(PdfFormatTest, OutlineFollowsTheSettingAndTheReport) {
  if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  PreparedPagesBuilder b;
  b.Page();
  b.Band<TfrxMasterData>(0, 40);
  b.View<TfrxMemoView>(0, 0, 200, 20).Text = "First";
  b.Page();
  TfrxPreparedPages pages = b.Finish();
  pages.Outline = {{"One", 0, 0, 0}, {"Two", 1, 0, 0}};

  TfrxReport report;
  report.ReportOptions.Name = "Order (list)";
  struct Case {
    const char* name;
    bool outline, when_shown, report_shows, with_report;
    int expected_items;
  };
  // Items are written when outline is on and either when_shown is off or the report shows its
  // outline. Otherwise there are none, which is where each expected count of 2 or 0 comes from.
  const Case cases[] = {
      {"command line: the outline whenever the pages have one", true, false, false, true, 2},
      {"command line without a report", true, false, false, false, 2},
      {"server: setting on, report shows it", true, true, true, true, 2},
      {"server: setting on, report hides it", true, true, false, true, 0},
      {"server: setting off", false, true, true, true, 0},
  };
  TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One report serves all cases; only OutlineVisible changes between them.
    report.PreviewOptions.OutlineVisible = c.report_shows;
    PdfSettings settings;
    settings.outline = c.outline;
    settings.outline_when_shown = c.when_shown;
    ExportJob job;
    job.pages = &pages;
    // Without a report, the result's title is empty and the outline depends on the setting alone.
    job.report = c.with_report ? &report : nullptr;
    // The same file name is used in every case; each export replaces the previous file.
    job.file_name = folder.File("out.pdf");
    const ExportResult result = ExportPdf(job, settings);
    ASSERT_TRUE(result.ok()) << result.FirstError();
    EXPECT_EQ(result.document, job.file_name);
    EXPECT_EQ(result.files, std::vector<std::string>{job.file_name});
    // The title comes from ReportOptions.Name. Its parentheses must also survive into the file's
    // info Title.
    EXPECT_EQ(result.title, c.with_report ? "Order (list)" : "");
    EXPECT_EQ(QpdfProblems(job.file_name), "");
    const std::vector<std::string> probe = Probe(job.file_name);
    EXPECT_EQ(CountStarting(probe, "outline "), c.expected_items);
    if (c.with_report) EXPECT_TRUE(Has(probe, "info Title Order (list)"));
  }
}

TEST(PdfFormatTest, AFailedExportLeavesNoFile) {
  PreparedPagesBuilder b;
  b.Page();
  const TfrxPreparedPages pages = b.Finish();
  TempFolder folder;
  ExportJob job;
  job.pages = &pages;
  // The parent folders do not exist, so the file cannot be created and the export must fail.
  job.file_name = folder.File("missing/folder/out.pdf");
  const ExportResult result = ExportPdf(job, PdfSettings{});
  EXPECT_FALSE(result.ok());
  EXPECT_TRUE(result.files.empty());
  EXPECT_TRUE(result.document.empty());
  // The failed export may list nothing and leave nothing at the target path.
  EXPECT_FALSE(std::filesystem::exists(job.file_name));
}

}  // namespace
}  // namespace rs::engine
