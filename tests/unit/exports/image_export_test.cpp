/*
 * Runs the image exporter end to end. Pages builds prepared reports of A4 pages, each with a grey
 * background picture and one black memo. ExportImages writes them as JPEG, BMP, GIF, TIFF or PNG
 * into a per-process temporary folder. The tests read the results back in two ways: through
 * ImageMagick's identify, run by Shell, or by reading the bytes directly, with U16, U32 and
 * TiffEntries for TIFF files and a block walk for GIF files. The fixture skips its tests when
 * identify is not on the path, and it deletes the folder after each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <unistd.h>

#include "engine/model/band.h"
#include "engine/model/memo_view.h"
#include "engine/model/views.h"
#include "engine/prepared/prepared_pages.h"
#include "exports/image/image_export_runner.h"
#include "exports/image/jpeg_export.h"
#include "platform/file_system.h"
#include "platform/image/encoders.h"
#include "platform/image/picture_decoder.h"

namespace rs::engine {
namespace {

namespace fs = std::filesystem;

// A4 pages at 96 dpi: 793.7 × 1122.5 report units.
constexpr int kPageWidth = 794;
// Both sizes are the A4 millimetres rounded to whole pixels: 297 × 96 / 25.4 ≈ 1122.5 becomes
// 1123.
constexpr int kPageHeight = 1123;

// `count` A4 pages (or of the paper size given in millimetres), each with a page background picture
// and one black memo at (100, 200) + 20 per page, 150 × 40.
TfrxPreparedPages Pages(int count, double paper_width = 210, double paper_height = 297) {
  TfrxPreparedPages pages;
  for (int i = 0; i < count; ++i) {
    TfrxReportPage page;
    page.PaperWidth = paper_width;
    page.PaperHeight = paper_height;
    // The background below copies Width and Height, so the page size has to be derived from the
    // paper size before that.
    page.UpdateSize();
    auto* background = page.Add<TfrxPictureView>();
    background->Name = "_pagebackground";
    background->Width = page.Width;
    background->Height = page.Height;
    // The stacking test reads this grey, 0xF0F0F0, back just above each memo.
    background->Picture = EncodePng(Image(4, 4, 0xFFF0F0F0u));
    auto* band = page.Add<TfrxMasterData>();
    band->Left = 100;
    // Each page's band sits 20 units lower than the one before, which shows where a page lands in
    // a stacked picture: page 5 (i = 4) puts its memo top at y = 280.
    band->Top = 200 + 20 * i;
    auto* memo = band->Add<TfrxMemoView>();
    memo->Name = "M" + std::to_string(i + 1);
    memo->Width = 150;
    memo->Height = 40;
    // Colour 0 makes the memo black, which is the value the pixel checks compare against.
    memo->Color = 0;
    memo->Text = "Page " + std::to_string(i + 1);
    pages.AddPage(page);
  }
  return pages;
}

std::string Shell(const std::string& command) {
  std::string out;
  // stderr is thrown away so only the command's own output is compared. If popen fails the result
  // is empty, and SetUp reads that as identify being absent.
  if (FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

// ImageMagick's view of a file: one "FORMAT WIDTHxHEIGHT" line per image in it.
std::string Identify(const std::string& path) { return Shell("identify -format '%m %wx%h\\n' '" + path + "'"); }

std::uint16_t U16(const std::string& b, size_t at) {
  // Little-endian: the byte at `at` is the low byte and the next one is the high byte. Each is
  // cast to unsigned char first so bytes above 0x7F don't sign-extend; bytes 34 12 give 0x1234.
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}
// The low half comes first: bytes 78 56 34 12 give 0x12345678.
std::uint32_t U32(const std::string& b, size_t at) { return U16(b, at) | std::uint32_t{U16(b, at + 2)} << 16; }

// The entries of the first image file directory of a little-endian TIFF: tag -> (count, value).
std::map<int, std::pair<std::uint32_t, std::uint32_t>> TiffEntries(const std::string& tiff, size_t* ifd_at = nullptr) {
  std::map<int, std::pair<std::uint32_t, std::uint32_t>> entries;
  // Bytes 4..7 of a TIFF header hold the offset of the first directory.
  const size_t ifd = U32(tiff, 4);
  if (ifd_at) *ifd_at = ifd;
  // A directory starts with a 16-bit entry count. Then come 12-byte entries: tag, type, count, and
  // a 4-byte value or offset.
  for (int i = 0; i < U16(tiff, ifd); ++i) {
    const size_t at = ifd + 2 + 12 * static_cast<size_t>(i);
    const int type = U16(tiff, at + 2);
    // Type 3 (SHORT) values sit in the first two bytes of the field. Other types read all four
    // bytes; for rationals such as the resolutions, those bytes are an offset to the data.
    entries[U16(tiff, at)] = {U32(tiff, at + 4), type == 3 ? U16(tiff, at + 8) : U32(tiff, at + 8)};
  }
  return entries;
}

class ImageExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP ends SetUp early, so no folder is made and the test body does not run.
    if (Shell("command -v identify").empty()) GTEST_SKIP() << "ImageMagick is not installed";
    // The process id keeps test runs that happen at the same time from sharing a folder.
    dir_ = fs::temp_directory_path() / ("image_export_" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string In(const std::string& name) const { return (dir_ / name).string(); }

  // The folder that In joins file names onto.
  fs::path dir_;
};

TEST_F(ImageExportTest, SeparateFilesAreNumberedPerPageInEveryFormat) {
  const TfrxPreparedPages pages = Pages(3);
  struct Case {
    ImageFormat format;
    const char* ext;
    const char* magick;
  } cases[] = {{ImageFormat::kJpeg, "jpg", "JPEG"}, {ImageFormat::kBmp, "bmp", "BMP3"}, {ImageFormat::kGif, "gif", "GIF"},
               {ImageFormat::kTiff, "tif", "TIFF"}, {ImageFormat::kPng, "png", "PNG"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ext);
    std::string first;
    // The page number goes between the base name and the extension, and `first` receives the first
    // file written.
    ASSERT_TRUE(ExportImages(pages, c.format, ImageSettings{}, In(std::string("report.") + c.ext), &first));
    EXPECT_EQ(first, In(std::string("report.1.") + c.ext));
    for (int page = 1; page <= 3; ++page) {
      const std::string file = In("report." + std::to_string(page) + "." + c.ext);
      // identify prints the format and the pixel size; ImageMagick reports this kind of bitmap as
      // BMP3.
      EXPECT_EQ(Identify(file), std::string(c.magick) + " " + std::to_string(kPageWidth) + "x" + std::to_string(kPageHeight) + "\n");
    }
    // Three pages give exactly three files, not more.
    EXPECT_FALSE(fs::exists(In(std::string("report.4.") + c.ext)));
  }
}

// The single picture is as tall as the pages exported: a range of a long report does not make
// a picture of the whole report's height, white below the pages drawn.
TEST_F(ImageExportTest, SingleFileStacksThePagesOfTheRange) {
  struct Case {
    int report_pages;
    const char* range;
    std::vector<int> exported;  // 0-based
  };
  // The 40-page case takes a range deep into a long report, and "2,6" checks a list whose pages
  // are not next to each other.
  for (const Case& c : {Case{3, "", {0, 1, 2}}, Case{40, "4-5", {3, 4}}, Case{6, "2,6", {1, 5}}}) {
    SCOPED_TRACE(c.range);
    const TfrxPreparedPages pages = Pages(c.report_pages);
    ImageSettings settings;
    settings.separate_files = false;
    settings.page_range = c.range;
    const ExportResult result = ExportImages(pages, ImageFormat::kPng, settings, In("all.png"));
    ASSERT_TRUE(result.ok()) << result.FirstError();
    ASSERT_EQ(result.files, std::vector<std::string>{In("all.png")});
    const std::optional<Image> image = DecodePicture(*ReadWholeFile(In("all.png")));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, kPageWidth);
    const int count = static_cast<int>(c.exported.size());
    // The height comes from the stacked millimetres, not from whole-pixel pages. Two A4 pages give
    // round(2 × 297 × 96 / 25.4) = round(2244.1) = 2244, two pixels less than 2 × 1123.
    EXPECT_EQ(image->height, static_cast<int>(std::nearbyint(count * 297 * 96 / 25.4)));
    // Each page's black memo sits its page height (1123 pixels) below the one before.
    for (int slot = 0; slot < count; ++slot) {
      SCOPED_TRACE(slot);
      const int page = c.exported[slot];
      // The memo top is 200 + 20 × page within its page, and +30 lands inside its 40-unit height.
      // For range "2,6", slot 1 (page 5) gives 1123 + 200 + 100 + 30 = 1453.
      const int y = slot * kPageHeight + 200 + 20 * page + 30;
      // Column 170 lies inside the memo's 100..250 span; the mask drops the alpha byte.
      EXPECT_EQ(image->At(170, y) & 0xFFFFFF, 0u);
      EXPECT_EQ(image->At(170, y - 45) & 0xFFFFFF, 0xF0F0F0u);  // the background picture above it
    }
  }
}

TEST_F(ImageExportTest, TiffSequenceHoldsOneImagePerPage) {
  ImageSettings settings;
  settings.separate_files = false;
  settings.multi_image = true;
  // multi_image with separate_files off puts every page into a single TIFF.
  ASSERT_TRUE(ExportImages(Pages(3), ImageFormat::kTiff, settings, In("pages.tiff"), nullptr));
  const std::string line = "TIFF " + std::to_string(kPageWidth) + "x" + std::to_string(kPageHeight) + "\n";
  // identify prints one line per image, so three identical lines mean three full pages in one
  // file.
  EXPECT_EQ(Identify(In("pages.tif")), line + line + line);
}

TEST_F(ImageExportTest, ResolutionScalesThePictureAndIsRecorded) {
  ImageSettings settings;
  settings.resolution = 192;
  settings.page_range = "2";
  // Doubling the resolution doubles the pixels: 210 × 192 / 25.4 ≈ 1587.4 and 297 × 192 / 25.4 ≈
  // 2245.0, which round to 1587 × 2245.
  ASSERT_TRUE(ExportImages(Pages(3), ImageFormat::kTiff, settings, In("hi.tif"), nullptr));
  // Files are numbered by the pages exported, not by the page numbers of the report.
  EXPECT_EQ(Identify(In("hi.1.tif")), "TIFF 1587x2245\n");
  const std::string tiff = *ReadWholeFile(In("hi.1.tif"));
  const auto entries = TiffEntries(tiff);
  for (int tag : {282, 283}) {
    // Tags 282 and 283 are the TIFF X and Y resolution rationals. Their entry holds an offset to a
    // numerator and a denominator, and 1920 / 10 gives the 192 dpi asked for.
    const std::uint32_t at = entries.at(tag).second;
    EXPECT_EQ(U32(tiff, at), 1920u);
    EXPECT_EQ(U32(tiff, at + 4), 10u);
  }
}

TEST_F(ImageExportTest, CropCutsToTheViewsButNotTheBackground) {
  ImageSettings settings;
  settings.crop = true;
  settings.page_range = "1";
  ASSERT_TRUE(ExportImages(Pages(1), ImageFormat::kBmp, settings, In("crop.bmp"), nullptr));
  // The memo covers 100..250 × 200..240; the covered area reaches one pixel further.
  EXPECT_EQ(Identify(In("crop.1.bmp")), "BMP3 151x41\n");
}

TEST_F(ImageExportTest, MonochromeTiffIsOneBitWithFourteenEntries) {
  ImageSettings settings;
  settings.monochrome = true;
  ASSERT_TRUE(ExportImages(Pages(1), ImageFormat::kTiff, settings, In("mono.tif"), nullptr));
  const std::string tiff = *ReadWholeFile(In("mono.1.tif"));
  size_t ifd = 0;
  const auto entries = TiffEntries(tiff, &ifd);
  EXPECT_EQ(entries.size(), 14u);
  EXPECT_EQ(entries.at(258).second, 1u);  // bits per sample
  EXPECT_EQ(entries.at(262).second, 1u);  // black is zero
  // Strip offset (273) plus strip byte count (279) marks where the image rows end; the directory
  // must follow after four zero bytes.
  const std::uint32_t rows_end = entries.at(273).second + entries.at(279).second;
  EXPECT_EQ(ifd, rows_end + 4);
  EXPECT_EQ(tiff.substr(rows_end, 4), std::string(4, '\0'));
  // %z is ImageMagick's bit depth for the file, expected to read 1.
  EXPECT_NE(Shell("identify -format '%z' '" + In("mono.1.tif") + "'").find('1'), std::string::npos);
}

TEST_F(ImageExportTest, GifCarriesTheCommentAndShortSubBlocks) {
  ASSERT_TRUE(ExportImages(Pages(1), ImageFormat::kGif, ImageSettings{}, In("p.gif"), nullptr));
  const std::string gif = *ReadWholeFile(In("p.1.gif"));
  // The comment extension starts with bytes 0x21 0xFE, then holds one 10-byte sub-block of creator
  // text and a zero terminator.
  EXPECT_NE(gif.find(std::string("\x21\xFE\x0AVivoRedevo\x00", 14)), std::string::npos);
  // Image data: after the descriptor (10 bytes) and the LZW code size, sub-blocks of 254 bytes.
  size_t at = gif.find('\x2C', 13 + 768) + 10 + 1;
  // `at` now points at the length byte of the first data sub-block. The search began past the
  // 13-byte header and a 768-byte global colour table, so a palette byte equal to 0x2C is not
  // taken for the image separator.
  int blocks = 0;
  // A full sub-block is a length byte of 254 followed by 254 data bytes, so each step skips 255
  // bytes.
  while (static_cast<unsigned char>(gif[at]) == 254) {
    at += 255;
    ++blocks;
  }
  EXPECT_GT(blocks, 0);
  // The last data sub-block is shorter than the full ones.
  EXPECT_LT(static_cast<unsigned char>(gif[at]), 254);
  at += 1 + static_cast<unsigned char>(gif[at]);
  // After it, only the zero-length terminator block and the ';' trailer may remain.
  EXPECT_EQ(gif.substr(at), std::string("\0;", 2));
}

TEST_F(ImageExportTest, WritesToAGivenStreamAndRefusesWithoutATarget) {
  const TfrxPreparedPages pages = Pages(1);
  TfrxJPEGExport filter;
  // With no FileName and no Stream there is nowhere to write, so ExportPages returns false.
  EXPECT_FALSE(ExportPages(pages, filter));  // no file name, no stream
  std::ostringstream out;
  filter.Stream = &out;
  filter.JPEGQuality = 50;
  ASSERT_TRUE(ExportPages(pages, filter));
  // Output to a stream lists no files.
  EXPECT_TRUE(filter.Files.empty());
  // The stream must begin with the JPEG start-of-image marker FF D8 and the FF of the next marker.
  EXPECT_EQ(out.str().rfind("\xFF\xD8\xFF", 0), 0u);
}

TEST_F(ImageExportTest, FailuresAreReportedNotRaised) {
  std::string first = "unchanged";
  EXPECT_FALSE(ExportImages(Pages(1), ImageFormat::kJpeg, ImageSettings{}, "/nonexistent/folder/r.jpg", &first));
  // On failure the out-parameter is cleared rather than left as it was.
  EXPECT_EQ(first, "");
  const ExportResult result = ExportImages(Pages(1), ImageFormat::kJpeg, ImageSettings{}, "/nonexistent/folder/r.jpg");
  // The error names the numbered file it tried to write, not the name it was given.
  EXPECT_NE(result.FirstError().find("/nonexistent/folder/r.1.jpg"), std::string::npos) << result.FirstError();
}

// Geometry no rasteriser can hold is an error of the export, never a crash; absurd page heights
// stacked into one picture do not overflow the running offset.
TEST_F(ImageExportTest, AbsurdSizesAreReportedOrHeld) {
  // 12 metres wide: over 32767 pixels at 96 dpi.
  const ExportResult result = ExportImages(Pages(1, 12000), ImageFormat::kBmp, ImageSettings{}, In("wide.bmp"));
  // 12000 mm × 96 / 25.4 ≈ 45354 pixels across.
  EXPECT_NE(result.FirstError().find("cannot make a picture of"), std::string::npos) << result.FirstError();

  ImageSettings stacked;
  stacked.separate_files = false;
  // Thirty pages of 10^12 mm each, stacked into one picture, must still come back as success.
  const ExportResult held = ExportImages(Pages(30, 210, 1e12), ImageFormat::kBmp, stacked, In("tall.bmp"));
  EXPECT_TRUE(held.ok()) << held.FirstError();
}

TEST(ImageFormatTest, ParsesTheNamesUsersWrite) {
  ImageFormat f{};
  const std::pair<const char*, ImageFormat> names[] = {{"jpg", ImageFormat::kJpeg}, {"JPEG", ImageFormat::kJpeg},
                                                       {"bmp", ImageFormat::kBmp},  {"Gif", ImageFormat::kGif},
                                                       {"tif", ImageFormat::kTiff}, {"TIFF", ImageFormat::kTiff},
                                                       {"png", ImageFormat::kPng}};
  // Names match without regard to case, and both short and long spellings of JPEG and TIFF are
  // accepted. An unknown name such as pdf returns false.
  for (auto [name, format] : names) {
    EXPECT_TRUE(ParseImageFormat(name, &f)) << name;
    EXPECT_EQ(f, format) << name;
  }
  EXPECT_FALSE(ParseImageFormat("pdf", &f));
}

}  // namespace
}  // namespace rs::engine
