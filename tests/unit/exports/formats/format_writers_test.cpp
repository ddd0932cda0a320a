// The writers of the format table through the contract every host relies on: a result that names
// what was written and the document to answer with, failures as errors rather than exceptions,
// and for a host's browser pages the documents its index page frames.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/export/prepared_pages_builder.h"
#include "engine/model/memo_view.h"
#include "engine/model/report.h"
#include "engine/prepared/prepared_pages.h"
#include "exports/formats/browser_pages.h"
#include "exports/formats/output_format.h"
#include "platform/file_system.h"

namespace rs::engine {
namespace {

namespace fs = std::filesystem;

TfrxPreparedPages ThreePages() {
  PreparedPagesBuilder b;
  for (int i = 1; i <= 3; ++i) {
    b.Page();
    b.Band<TfrxMasterData>(40, 30);
    b.View<TfrxMemoView>(0, 0, 200, 20).Text = "Text of page " + std::to_string(i);
  }
  return b.Finish();
}

class FormatWritersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = ::testing::TempDir() + "format_writers_" + std::to_string(::getpid()) + "/";
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  ExportResult Write(const OutputFormat& format, ExportJob job) {
    job.pages = &pages_;
    job.report = &report_;
    return format.writer.configure(nullptr)(job);
  }

  std::string dir_;
  TfrxPreparedPages pages_ = ThreePages();
  TfrxReport report_;
};

// Every format with a writer, stand-alone: the document is among the files (or is the file), and
// a file that cannot be made is an error of the result, never an exception.
TEST_F(FormatWritersTest, EveryWriterNamesItsDocumentAndReportsFailuresInTheResult) {
  report_.EngineOptions.SilentMode = true;
  ASSERT_TRUE(WriteWholeFile(dir_ + "blocked", "a file"));
  for (const OutputFormat& format : OutputFormats::BuiltIn().Rows()) {
    if (!format.writer) continue;
    SCOPED_TRACE(format.name);
    ExportJob job;
    job.file_name = dir_ + format.name + "/report." + (format.extension[0] ? format.extension : "html");
    ASSERT_TRUE(ForceDirectories(dir_ + format.name));
    const ExportResult written = Write(format, job);
    ASSERT_TRUE(written.ok()) << written.FirstError();
    ASSERT_FALSE(written.files.empty());
    EXPECT_TRUE(FileExists(written.document)) << written.document;
    for (const std::string& file : written.files) EXPECT_TRUE(FileExists(file)) << file;

    // A folder that cannot be made: a file stands where it would go.
    job.file_name = dir_ + "blocked/" + format.name + "/report." + format.extension;
    ExportResult failed;
    EXPECT_NO_THROW(failed = Write(format, job));
    EXPECT_FALSE(failed.ok());
  }
}

TEST_F(FormatWritersTest, PreparedReportIsWrittenAsTheHostHasIt) {
  const OutputFormat& fp3 = *OutputFormats::BuiltIn().ByCode(sfFRP);
  const std::string bytes = pages_.SaveToStream();
  ExportJob job;
  job.file_name = dir_ + "given.fp3";
  job.prepared_bytes = &bytes;
  const ExportResult given = Write(fp3, job);
  ASSERT_TRUE(given.ok()) << given.FirstError();
  EXPECT_EQ(*ReadWholeFile(dir_ + "given.fp3"), bytes);
  EXPECT_EQ(given.page_count, 3u);
  job.file_name = dir_ + "saved.fp3";
  job.prepared_bytes = nullptr;
  ASSERT_TRUE(Write(fp3, job).ok());
  EXPECT_EQ(*ReadWholeFile(dir_ + "saved.fp3"), bytes);  // saving the pages gives the same bytes
}

// The host's pages: the index page gets the title and the document it frames, and the result names
// that document and the one to answer with, for each layout and both HTML writers.
TEST_F(FormatWritersTest, BrowserResultsNameTheDocumentsTheHostShows) {
  report_.ReportOptions.Name = "Sales";
  BrowserPages host;
  std::string framed;
  host.index_page = [&](const std::string& title, const std::string& body) {
    EXPECT_EQ(title, "Sales");
    framed = body;
    return std::string("<index/>");
  };
  int toolbar_calls = 0;
  host.toolbar = [&](const std::string&, int, int, bool, bool navigator) {
    ++toolbar_calls;
    return navigator ? std::string("<div id=\"frToolbar\"></div>") : std::string();
  };
  struct Case {
    TfrxServerFormat format;
    ResultView view;
    const char* document;
    const char* shown;
  } cases[] = {
      // The table writer's own default keeps pictures and page files in a folder of their own.
      {sfHTM, {true, true, false}, "index.html", "index.files/1.html"},
      {sfHTM, {true, false, false}, "index.files/1.html", "index.files/1.html"},
      {sfHTM, {false, true, false}, "index.html", "index.files/main.html"},
      {sfHTM, {false, false, false}, "index.html", "index.html"},
      {sfHTM, {true, true, true}, "index.html", "index.html"},  // printable: one document
      {sfHTMD, {true, true, false}, "index.html", "index.1.html"},
      {sfHTMD, {false, true, false}, "index.html", "index.main.html"},
      {sfHTMD, {false, false, false}, "index.html", "index.html"},
  };
  for (const Case& c : cases) {
    const OutputFormat& format = *OutputFormats::BuiltIn().ByCode(c.format);
    SCOPED_TRACE(std::string(format.name) + " multipage " + std::to_string(c.view.multipage) + " navigator " +
                 std::to_string(c.view.navigator) + " print " + std::to_string(c.view.print));
    const std::string folder = dir_ + "sid_" + std::to_string(&c - cases) + "/";
    ASSERT_TRUE(ForceDirectories(folder));
    ExportJob job;
    job.file_name = folder + "index.html";
    job.view = c.view;
    job.browser = &host;
    framed.clear();
    toolbar_calls = 0;
    const ExportResult result = Write(format, job);
    ASSERT_TRUE(result.ok()) << result.FirstError();
    EXPECT_EQ(result.document, folder + c.document);
    EXPECT_EQ(result.shown_document, folder + c.shown);
    EXPECT_EQ(result.title, "Sales");
    EXPECT_TRUE(FileExists(result.shown_document));
    if (!framed.empty()) {
      EXPECT_EQ(folder + framed, result.shown_document);
    }
    if (c.format == sfHTMD && !c.view.multipage) {
      EXPECT_EQ(toolbar_calls, 1);  // pages joined into one document carry one toolbar
      const std::string joined = *ReadWholeFile(result.shown_document);
      for (int page = 1; page <= 3; ++page)
        EXPECT_NE(joined.find("Text of page " + std::to_string(page)), std::string::npos) << page;
    }
  }
}

}  // namespace
}  // namespace rs::engine
