// Every sample report prepared and exported to PNG, JPEG, HTML and HTML5 from eight threads at
// once, as concurrent report requests run them in the server: each thread loads and prepares its
// own report, then runs the export filters into its own folder. Fonts, faces, the drawing layer
// and the engine's process-wide state are shared between the threads.
//
// What each concurrent export writes must be byte for byte what the same export wrote alone:
// a race in the shared font or drawing objects shows as a crash, a sanitizer report (this
// program also runs under ThreadSanitizer, see `make tsan`), or different bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "engine/model/report.h"
#include "engine/prepared/prepared_pages.h"
#include "exports/html/html_export.h"
#include "exports/html5/html5_div_export.h"
#include "exports/image/image_export_runner.h"
#include "platform/database_registry.h"
#include "platform/file_system.h"

namespace rs::engine {
namespace {

namespace fs = std::filesystem;

constexpr int kThreads = 8;
// Pages exported of each report: enough for every band kind of the long samples, few enough
// that the whole run stays short under the sanitizers.
constexpr const char* kPages = "1-2";

const char* const kSamples[] = {"customers",    "sales_by_category", "invoices",
                                "orders_by_date", "all_order_lines", "customer_revenue"};

enum class Format { kPng, kJpeg, kHtml, kHtml5 };
constexpr Format kFormats[] = {Format::kPng, Format::kJpeg, Format::kHtml, Format::kHtml5};

const char* Name(Format f) {
  switch (f) {
    case Format::kPng: return "png";
    case Format::kJpeg: return "jpeg";
    case Format::kHtml: return "html";
    case Format::kHtml5: return "html5";
  }
  return "?";
}

struct Job {
  std::string sample;
  Format format;
  std::string Key() const { return sample + "." + Name(format); }
};

// Every file a job wrote, by its name relative to the job's folder.
using Output = std::map<std::string, std::string>;

// Runs the filter the way the server's filters do, errors collected in the filter.
std::string RunFilter(const TfrxPreparedPages& pages, TfrxReport& report, TfrxCustomExportFilter& filter,
                      const fs::path& file) {
  filter.FileName = file.string();
  filter.PageNumbers = kPages;
  filter.Report = &report;
  ExportPages(pages, filter);
  if (!report.Errors.empty()) return report.Errors.front();
  return filter.Errors.empty() ? std::string() : filter.Errors.front();
}

// Prepares the sample and exports it into `folder`; the error, or empty.
std::string RunJob(const fs::path& root, const Job& job, const fs::path& folder) {
  TfrxReport report;
  report.LoadFromFile((root / "site/reports" / (job.sample + ".fr3")).string());
  report.EngineOptions.SilentMode = true;
  if (!report.PrepareReport()) return "prepare: " + report.ErrorsText();
  const TfrxPreparedPages& pages = report.PreparedPages();
  fs::create_directories(folder);
  switch (job.format) {
    case Format::kPng:
    case Format::kJpeg: {
      ImageSettings settings;
      settings.page_range = kPages;
      const ExportResult result =
          ExportImages(pages, job.format == Format::kPng ? ImageFormat::kPng : ImageFormat::kJpeg, settings,
                       (folder / "page.png").string());
      return result.FirstError();
    }
    case Format::kHtml: {
      TfrxHTMLExport filter;
      return RunFilter(pages, report, filter, folder / "index.html");
    }
    case Format::kHtml5: {
      TfrxHTML5DivExport filter;
      return RunFilter(pages, report, filter, folder / "index.html");
    }
  }
  return "unknown format";
}

Output ReadOutput(const fs::path& folder) {
  Output output;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::optional<std::string> bytes = ReadWholeFile(entry.path().string());
    output[fs::relative(entry.path(), folder).string()] = bytes ? std::move(*bytes) : "<unreadable>";
  }
  return output;
}

class ConcurrentExportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* root = std::getenv("RS_SOURCE_DIR");
    ASSERT_NE(root, nullptr) << "run through ctest";
    root_ = root;
    ASSERT_TRUE(fs::exists(root_ / "site/data/demo.sqlite"));
    db::ConnectionRegistry::Global().Register("demo", {"sqlite3", (root_ / "site/data/demo.sqlite").string()});
    out_ = fs::temp_directory_path() / ("stress_" + std::to_string(getpid()));
    fs::remove_all(out_);
    for (const char* sample : kSamples)
      for (Format format : kFormats) jobs_.push_back({sample, format});
  }
  void TearDown() override { fs::remove_all(out_); }

  fs::path root_, out_;
  std::vector<Job> jobs_;
};

TEST_F(ConcurrentExportsTest, EightThreadsExportEverySampleAsEachAloneWould) {
  // The reference: every job once, on this thread only.
  std::map<std::string, Output> alone;
  for (const Job& job : jobs_) {
    const fs::path folder = out_ / "alone" / job.Key();
    ASSERT_EQ(RunJob(root_, job, folder), "") << job.Key();
    alone[job.Key()] = ReadOutput(folder);
    ASSERT_FALSE(alone[job.Key()].empty()) << job.Key();
  }

  // Every thread runs every job, each starting at another place in the list, so that at any
  // moment the threads run different samples and formats side by side.
  std::atomic<bool> start{false};
  std::mutex mutex;
  std::vector<std::string> failures;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      while (!start.load()) std::this_thread::yield();
      for (size_t i = 0; i < jobs_.size(); ++i) {
        const Job& job = jobs_[(i + static_cast<size_t>(t) * 3) % jobs_.size()];
        const fs::path folder = out_ / ("thread" + std::to_string(t)) / job.Key();
        std::string error = RunJob(root_, job, folder);
        if (error.empty() && ReadOutput(folder) != alone.at(job.Key())) error = "differs from the export made alone";
        if (!error.empty()) {
          std::lock_guard<std::mutex> lock(mutex);
          failures.push_back("thread " + std::to_string(t) + ", " + job.Key() + ": " + error);
        }
        fs::remove_all(folder);
      }
    });
  }
  start.store(true);
  for (std::thread& thread : threads) thread.join();
  EXPECT_TRUE(failures.empty()) << failures.size() << " failures, first: " << failures.front();
}

}  // namespace
}  // namespace rs::engine
