// Every sample report, prepared against the demo database, exported to PNG pages. Set
// RS_TEST_PICTURES=/some/folder to keep the pictures for looking at them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "engine/model/report.h"
#include "engine/prepared/prepared_pages.h"
#include "exports/image/image_export_runner.h"
#include "platform/database_registry.h"
#include "platform/image/picture_decoder.h"
#include "platform/file_system.h"

namespace rs::engine {
namespace {

namespace fs = std::filesystem;

class SamplePicturesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* root = std::getenv("RS_SOURCE_DIR");
    ASSERT_NE(root, nullptr) << "run through ctest";
    root_ = root;
    ASSERT_TRUE(fs::exists(root_ / "site/data/demo.sqlite"));
    db::ConnectionRegistry::Global().Register("demo", {"sqlite3", (root_ / "site/data/demo.sqlite").string()});
    const char* keep = std::getenv("RS_TEST_PICTURES");
    out_ = keep ? fs::path(keep) : fs::temp_directory_path() / ("samples_" + std::to_string(getpid()));
    fs::create_directories(out_);
    keep_ = keep != nullptr;
  }
  void TearDown() override {
    if (!keep_) fs::remove_all(out_);
  }

  fs::path root_, out_;
  bool keep_ = false;
};

// Share of pixels that are not white: a page with its text drawn has some, but not most.
double InkShare(const Image& image) {
  size_t ink = 0;
  for (std::uint32_t p : image.pixels) ink += (p & 0xFFFFFF) != 0xFFFFFF;
  return static_cast<double>(ink) / static_cast<double>(image.pixels.size());
}

TEST_F(SamplePicturesTest, EverySampleRendersItsPagesToPng) {
  for (const char* sample : {"customers", "sales_by_category", "invoices", "orders_by_date", "all_order_lines",
                             "customer_revenue"}) {
    SCOPED_TRACE(sample);
    TfrxReport report;
    report.LoadFromFile((root_ / "site/reports" / (std::string(sample) + ".fr3")).string());
    report.EngineOptions.SilentMode = true;
    ASSERT_TRUE(report.PrepareReport()) << report.ErrorsText();
    const size_t pages = report.PreparedPages().Count();
    // Two pages are enough to look at; the long report is exported whole by the benchmarks.
    ImageSettings settings;
    settings.page_range = "1-2";
    const ExportResult result =
        ExportImages(report.PreparedPages(), ImageFormat::kPng, settings, (out_ / (std::string(sample) + ".png")).string());
    ASSERT_TRUE(result.ok()) << result.FirstError();
    ASSERT_EQ(result.files.size(), std::min<size_t>(pages, 2));
    EXPECT_EQ(result.files.front(), (out_ / (std::string(sample) + ".1.png")).string());
    const std::optional<std::string> bytes = ReadWholeFile(result.files.front());
    ASSERT_TRUE(bytes);
    const std::optional<Image> picture = DecodePicture(*bytes);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 794);  // A4 at 96 dpi
    EXPECT_EQ(picture->height, 1123);
    EXPECT_GT(InkShare(*picture), 0.002);
    EXPECT_LT(InkShare(*picture), 0.5);
  }
}

}  // namespace
}  // namespace rs::engine
