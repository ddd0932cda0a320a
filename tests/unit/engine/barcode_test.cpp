/*
 * Exercises EncodeBarcode and Draw for barcode views: encoding must add or verify check digits,
 * refuse text a symbology cannot take with a BarcodeError whose message starts with the
 * symbology's name, and give modules of the expected size and layout. Invalid text drawn in a view
 * must show a red message and no bars. The read-back fixture draws a view onto a canvas with a
 * margin, writes it as a PNG in the temporary directory, pipes it through an external decoder, and
 * compares the printed text with what was encoded. Read-back tests are skipped when the decoder
 * programs are not installed.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <unistd.h>

#include "engine/barcode/barcode_error.h"
#include "engine/barcode/barcode_symbol.h"
#include "engine/draw/draw_view.h"
#include "engine/model/views.h"
#include "platform/canvas/raster_canvas.h"
#include "platform/file_system.h"
#include "platform/fonts/font_service.h"
#include "platform/image/encoders.h"

namespace rs::engine {
namespace {

// Check digits computed or verified, lengths the symbology does not take refused.
TEST(BarcodeSymbolTest, DigitsOnlySymbologies) {
  // One row per input; an empty `shown` marks input that must throw, and `width` is the symbol's
  // module count. For the first row, EAN-13 weights 1,3,1,3,… over 400638133393 sum to 89, and (10
  // - 89 % 10) % 10 gives check digit 1.
  struct Case {
    TfrxBarcodeType type;
    const char* text;
    const char* shown;  // "" = an error
    int width;
  } cases[] = {
      {TfrxBarcodeType::bcEAN13, "400638133393", "4006381333931", 95},
      {TfrxBarcodeType::bcEAN13, "4006381333931", "4006381333931", 95},
      {TfrxBarcodeType::bcEAN13, "4006381333932", "", 0},
      {TfrxBarcodeType::bcEAN13, "12345", "", 0},  // would be an add-on symbol, not an EAN-13
      {TfrxBarcodeType::bcEAN13, "40063813339a", "", 0},
      {TfrxBarcodeType::bcEAN8, "9638507", "96385074", 67},
      {TfrxBarcodeType::bcEAN8, "96385074", "96385074", 67},
      {TfrxBarcodeType::bcEAN8, "96385075", "", 0},
      {TfrxBarcodeType::bcUPCA, "01234567890", "012345678905", 95},
      {TfrxBarcodeType::bcUPCA, "012345678906", "", 0},
      {TfrxBarcodeType::bcUPCE, "0123456", "01234565", 51},
      {TfrxBarcodeType::bcITF14, "1234567890123", "12345678901231", 135},
      {TfrxBarcodeType::bcITF14, "12345678901231", "12345678901231", 135},
      {TfrxBarcodeType::bcITF14, "12345678901232", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Error rows throw before any symbol exists, so they skip the checks on text, width and rows.
    if (*c.shown == 0) {
      EXPECT_THROW(EncodeBarcode(c.type, c.text), BarcodeError);
      continue;
    }
    const BarcodeSymbol symbol = EncodeBarcode(c.type, c.text);
    EXPECT_EQ(symbol.text, c.shown);
    EXPECT_EQ(symbol.width, c.width);
    EXPECT_EQ(symbol.rows, 1);
    // Linear symbols begin with a dark bar module.
    EXPECT_TRUE(symbol.Dark(0, 0));  // a guard bar first
  }
}

// Rows ending in a space give only the prefix of a message whose reason is not pinned down here.
TEST(BarcodeSymbolTest, ErrorsNameTheSymbologyAndTheReason) {
  struct Case {
    TfrxBarcodeType type;
    std::string text;
    std::string message;
  } cases[] = {
      {TfrxBarcodeType::bcEAN13, "4006381333932", "EAN-13: invalid check digit '2', expecting '1'"},
      {TfrxBarcodeType::bcEAN8, "12", "EAN-8: takes 7 digits, or 8 with the check digit"},
      {TfrxBarcodeType::bcCodabar, "12345", "Codabar: "},
      {TfrxBarcodeType::bcGS1_128, "0109501101530003", "GS1-128: "},
      {TfrxBarcodeType::bcCode39, "a@b", "Code 39: "},
      {TfrxBarcodeType::bcQR, std::string(8000, 'x'), "QR Code: "},
      {TfrxBarcodeType::bcCode128, "", "Code 128: no text to encode"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    try {
      EncodeBarcode(c.type, c.text);
      ADD_FAILURE() << "no error";
    } catch (const BarcodeError& e) {
      // rfind at position 0 checks only that the message starts with the expected text.
      EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
      // For prefix rows the reason must be longer than five characters; for full messages the
      // bound drops to size minus one, so only the prefix check above counts.
      EXPECT_GT(std::string(e.what()).size(), c.message.size() + (c.message.back() == ' ' ? 5 : -1));
    }
  }
}

TEST(BarcodeSymbolTest, TwoDimensionalShapes) {
  const BarcodeSymbol qr = EncodeBarcode(TfrxBarcodeType::bcQR, "HELLO");
  EXPECT_EQ(qr.shape, BarcodeShape::kMatrix);
  // 21 modules per side is the size of QR version 1.
  EXPECT_EQ(qr.width, 21);  // version 1
  EXPECT_EQ(qr.rows, 21);
  EXPECT_TRUE(qr.text.empty());
  // Finder pattern corner and its light ring.
  EXPECT_TRUE(qr.Dark(0, 0));
  // Module (1, 1) falls on the light ring inside the corner finder pattern.
  EXPECT_FALSE(qr.Dark(1, 1));
  const BarcodeSymbol dm = EncodeBarcode(TfrxBarcodeType::bcDataMatrix, "Hello DM");
  EXPECT_EQ(dm.width, dm.rows);
  // Every module along one edge is dark.
  for (int i = 0; i < dm.rows; ++i) EXPECT_TRUE(dm.Dark(0, i)) << i;  // the solid "L" edge
  const BarcodeSymbol aztec = EncodeBarcode(TfrxBarcodeType::bcAztec, "Hello Aztec");
  EXPECT_EQ(aztec.width, aztec.rows);
  // An odd side leaves a single centre module for the bull's-eye.
  EXPECT_EQ(aztec.width % 2, 1);  // a bull's-eye at the centre
  EXPECT_TRUE(aztec.Dark(aztec.width / 2, aztec.rows / 2));
  const BarcodeSymbol pdf = EncodeBarcode(TfrxBarcodeType::bcPDF417, "Hello PDF417");
  EXPECT_EQ(pdf.shape, BarcodeShape::kStacked);
  EXPECT_GT(pdf.rows, 2);
  // Height here is three units per stacked row.
  EXPECT_DOUBLE_EQ(pdf.Height(), 3.0 * pdf.rows);
}

// Text a symbology cannot carry draws its message in the view, in red, instead of a symbol.
TEST(BarcodeSymbolTest, InvalidTextDrawsTheMessage) {
  TfrxBarCodeView view;
  view.BarType = TfrxBarcodeType::bcEAN13;
  view.Text = "not digits";
  view.Width = 300;
  view.Height = 60;
  RasterCanvas canvas(FontService::Shared(), 300, 60);
  // EAN-13 accepts digits only, so this text cannot be encoded and the view draws its error
  // instead.
  Draw(view, canvas, 1, 1, 0, 0);
  const Image image = canvas.ToImage();
  int red = 0, black = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const uint32_t p = OverWhite(image.At(x, y));
      const int r = RedOf(p), g = GreenOf(p), b = BlueOf(p);
      // Strongly red pixels come from the message; near-black pixels would mean bars were drawn.
      if (r > 150 && g < 100 && b < 100) ++red;
      if (r < 60 && g < 60 && b < 60) ++black;
    }
  EXPECT_GT(red, 20);
  EXPECT_EQ(black, 0);
}

// Drawn symbols read back with zbarimg (zbar-tools) and dmtxread (dmtx-utils), the way a
// scanner would see them.
class BarcodeReadBackTest : public ::testing::Test {
 protected:
  static bool Installed(const char* program) {
    // `command -v` exits with status 0 only when the shell finds the program on the path.
    return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
  }
  void SetUp() override {
    // Every test in this fixture needs zbarimg, so a missing program skips the whole fixture
    // rather than failing it.
    if (!Installed("zbarimg")) GTEST_SKIP() << "zbarimg is not installed";
  }

  // `reader` gets the picture's path appended and prints the decoded text.
  std::string ReadBack(TfrxBarcodeType type, const std::string& text, double width, double height,
                       const std::string& reader = "zbarimg -q --raw") {
    TfrxBarCodeView view;
    view.BarType = type;
    view.Text = text;
    view.Left = 20;
    view.Top = 20;
    view.Width = width;
    view.Height = height;
    // The canvas is 40 pixels larger than the view, which leaves a 20-pixel light margin on each
    // side for the decoder.
    RasterCanvas canvas(FontService::Shared(), static_cast<int>(width) + 40, static_cast<int>(height) + 40);
    Draw(view, canvas, 1, 1, 0, 0);
    const std::string path =
        (std::filesystem::temp_directory_path() / ("barcode_" + std::to_string(getpid()) + ".png")).string();
    WriteWholeFile(path, EncodePng(canvas.ToImage()));
    std::string out;
    // Decoder errors go to /dev/null; if popen fails, `out` stays empty and the caller's
    // comparison fails.
    if (FILE* pipe = popen((reader + " " + path + " 2>/dev/null").c_str(), "r")) {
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

// Every linear symbology zbar reads, at a width where the narrowest module is two pixels or more.
TEST_F(BarcodeReadBackTest, LinearSymbolsScan) {
  struct Case {
    TfrxBarcodeType type;
    std::string text;
    std::string read;
    double width;
  } cases[] = {
      {TfrxBarcodeType::bcCode128, "INV000042", "INV000042", 240},
      {TfrxBarcodeType::bcCode128, "Mixed case 12345678 text", "Mixed case 12345678 text", 400},
      {TfrxBarcodeType::bcEAN13, "400638133393", "4006381333931", 200},
      {TfrxBarcodeType::bcEAN8, "9638507", "96385074", 160},
      {TfrxBarcodeType::bcUPCA, "01234567890", "0012345678905", 200},
      // zbar reports a UPC-E symbol as the UPC-A number it stands for, in EAN-13 form.
      {TfrxBarcodeType::bcUPCE, "0123456", "0012345000065", 120},
      {TfrxBarcodeType::bcITF14, "1234567890123", "12345678901231", 300},
      {TfrxBarcodeType::bcInterleaved2of5, "12345678", "12345678", 200},
      {TfrxBarcodeType::bcCode39, "ABC-123", "ABC-123", 260},
      {TfrxBarcodeType::bcCode93, "CODE 93", "CODE 93", 260},
      {TfrxBarcodeType::bcCodabar, "A12345B", "A12345B", 200},
      {TfrxBarcodeType::bcGS1_128, "[01]09501101530003[17]261231", "0109501101530003" "17261231", 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Every linear case is drawn 80 units tall; only the width changes from case to case.
    EXPECT_EQ(ReadBack(c.type, c.text, c.width, 80), c.read);
  }
}

TEST_F(BarcodeReadBackTest, QrSymbolsOfSeveralVersionsScan) {
  // Version 1, version 7 (the first with version information), version 10 (16-bit counts) and a
  // large one; UTF-8 text stays as it is.
  for (const std::string& text : {std::string("HELLO"), std::string(120, 'q'), std::string(200, '7'),
                                  std::string("總計 ") + std::string(600, 'z')}) {
    SCOPED_TRACE(text.size());
    // All sizes share a 300 by 300 view, so larger versions get smaller modules.
    EXPECT_EQ(ReadBack(TfrxBarcodeType::bcQR, text, 300, 300), text);
  }
}

TEST_F(BarcodeReadBackTest, DataMatrixScans) {
  // This test also needs dmtxread, which the fixture's SetUp does not check for.
  if (!Installed("dmtxread")) GTEST_SKIP() << "dmtxread is not installed";
  for (const std::string& text : {std::string("Hello DM"), std::string("INV-000042/2026"), std::string(150, '9')}) {
    SCOPED_TRACE(text);
    // dmtxread is given as the reader because the default zbarimg command is used for the other
    // symbologies.
    EXPECT_EQ(ReadBack(TfrxBarcodeType::bcDataMatrix, text, 200, 200, "dmtxread"), text);
  }
}

}  // namespace
}  // namespace rs::engine
