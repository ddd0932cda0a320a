#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <unistd.h>

#include "engine/barcode/barcode_error.h"
#include "engine/barcode/code128.h"
#include "engine/barcode/ean13.h"
#include "engine/barcode/qr_code.h"
#include "engine/barcode/reed_solomon.h"
#include "engine/draw/draw_view.h"
#include "engine/model/views.h"
#include "platform/canvas/raster_canvas.h"
#include "platform/file_system.h"
#include "platform/fonts/font_service.h"
#include "platform/image/encoders.h"

namespace rs::engine {
namespace {

TEST(Code128Test, ChoosesCodeSetsAndCheckSymbol) {
  struct Case {
    const char* text;
    std::vector<int> symbols;
  } cases[] = {
      {"Wikipedia", {104, 55, 73, 75, 73, 80, 69, 68, 73, 65, 88, 106}},
      {"1234", {105, 12, 34, 82, 106}},
      // A trailing odd run of digits: its first digit in set B, the rest in set C.
      {"AB12345", {104, 33, 34, 17, 99, 23, 45, 7, 106}},
      // A control character switches to set A, where capitals fit too.
      {"A\tB", {104, 33, 101, 73, 34, (104 + 33 + 2 * 101 + 3 * 73 + 4 * 34) % 103, 106}},
      // Short digit runs in the middle stay in set B.
      {"X12Y", {104, 56, 17, 18, 57, (104 + 56 + 2 * 17 + 3 * 18 + 4 * 57) % 103, 106}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Code128Symbols(c.text), c.symbols);
    // 11 modules per symbol, 13 for the stop pattern, starting with a bar.
    const std::vector<bool> modules = EncodeCode128(c.text);
    EXPECT_EQ(modules.size(), 11 * (c.symbols.size() - 1) + 13);
    EXPECT_TRUE(modules.front());
    EXPECT_TRUE(modules.back());
  }
  EXPECT_THROW(EncodeCode128("caf\xC3\xA9"), BarcodeError);
}

TEST(Ean13Test, CheckDigitAndErrors) {
  EXPECT_EQ(Ean13CheckDigit("400638133393"), '1');
  EXPECT_EQ(Ean13Digits("400638133393"), "4006381333931");
  EXPECT_EQ(Ean13Digits("4710000016296"), "4710000016296");
  EXPECT_EQ(EncodeEan13("4006381333931").size(), 95u);
  for (const char* bad : {"4006381333932", "12345", "40063813339a", ""}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(EncodeEan13(bad), BarcodeError);
  }
}

// ISO/IEC 18004's generator: the error correction of the well-known "HELLO WORLD" 1-M symbol.
TEST(QrCodeTest, ReedSolomonMatchesPublishedCodewords) {
  const std::vector<std::uint8_t> data = {32, 91, 11, 120, 209, 114, 220, 77, 67, 64, 236, 17, 236, 17, 236, 17};
  const std::vector<std::uint8_t> ec = {196, 35, 39, 119, 235, 215, 231, 226, 93, 23};
  EXPECT_EQ(ReedSolomonRemainder(data, 10), ec);
}

TEST(QrCodeTest, FormatInformationOfLevelM) {
  const int expected[8] = {0b101010000010010, 0b101000100100101, 0b101111001111100, 0b101101101001011,
                           0b100010111111001, 0b100000011001110, 0b100111110010111, 0b100101010100000};
  for (int mask = 0; mask < 8; ++mask) EXPECT_EQ(QrCode::FormatBits(mask), expected[mask]) << mask;
}

TEST(QrCodeTest, PicksTheSmallestVersionThatHoldsTheBytes) {
  // Byte-mode capacities at level M.
  const std::pair<int, size_t> capacity[] = {{1, 14}, {2, 26}, {5, 84}, {7, 122}, {10, 213}, {40, 2331}};
  for (auto [version, bytes] : capacity) {
    SCOPED_TRACE(version);
    EXPECT_EQ(QrCode::Encode(std::string(bytes, 'x')).Version(), version);
    if (version < 40) {
      EXPECT_EQ(QrCode::Encode(std::string(bytes + 1, 'x')).Version(), version + 1);
    }
  }
  EXPECT_THROW(QrCode::Encode(std::string(2332, 'x')), BarcodeError);
}

// Every codeword lands in a module that no function pattern uses: the data and error
// correction codewords of each version fill the symbol up to its 0..7 remainder bits.
TEST(QrCodeTest, CodewordsFillEachVersion) {
  for (int version = 1; version <= 40; ++version) {
    SCOPED_TRACE(version);
    const int size = 17 + 4 * version;
    // Modules left for data: the count from ISO/IEC 18004, 6.4.10 (table 1).
    int raw = (16 * version + 128) * version + 64;
    if (version >= 2) {
      const int align = version / 7 + 2;
      raw -= (25 * align - 10) * align - 55;
      if (version >= 7) raw -= 36;
    }
    EXPECT_EQ(static_cast<int>(QrCode::Codewords("", version).size()), raw / 8);
    EXPECT_EQ(QrCode::Encode(std::string(QrCode::DataCapacity(version) - 3, 'a')).Size(), size);
  }
}

// Drawn symbols read back with zbarimg (zbar-tools), the way a scanner would see them.
class BarcodeReadBackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v zbarimg >/dev/null 2>&1") != 0) GTEST_SKIP() << "zbarimg is not installed";
  }

  std::string ReadBack(TfrxBarcodeType type, const std::string& text, double width, double height) {
    TfrxBarCodeView view;
    view.BarType = type;
    view.Text = text;
    view.Left = 20;
    view.Top = 20;
    view.Width = width;
    view.Height = height;
    RasterCanvas canvas(FontService::Shared(), static_cast<int>(width) + 40, static_cast<int>(height) + 40);
    Draw(view, canvas, 1, 1, 0, 0);
    const std::string path =
        (std::filesystem::temp_directory_path() / ("barcode_" + std::to_string(getpid()) + ".png")).string();
    WriteWholeFile(path, EncodePng(canvas.ToImage()));
    std::string out;
    if (FILE* pipe = popen(("zbarimg -q --raw " + path + " 2>/dev/null").c_str(), "r")) {
      char buffer[4096];
      size_t n;
      while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
      pclose(pipe);
    }
    std::filesystem::remove(path);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
  }
};

TEST_F(BarcodeReadBackTest, LinearSymbolsScan) {
  EXPECT_EQ(ReadBack(TfrxBarcodeType::bcCode128, "INV000042", 240, 60), "INV000042");
  EXPECT_EQ(ReadBack(TfrxBarcodeType::bcCode128, "Mixed case 12345678 text", 400, 60), "Mixed case 12345678 text");
  EXPECT_EQ(ReadBack(TfrxBarcodeType::bcEAN13, "400638133393", 200, 80), "4006381333931");
}

TEST_F(BarcodeReadBackTest, QrSymbolsOfSeveralVersionsScan) {
  // Version 1, version 7 (the first with version information), version 10 (16-bit counts) and a
  // large one; UTF-8 text stays as it is.
  for (const std::string& text : {std::string("HELLO"), std::string(120, 'q'), std::string(200, '7'),
                                  std::string("總計 ") + std::string(600, 'z')}) {
    SCOPED_TRACE(text.size());
    EXPECT_EQ(ReadBack(TfrxBarcodeType::bcQR, text, 300, 300), text);
  }
}

}  // namespace
}  // namespace rs::engine
