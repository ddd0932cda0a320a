// Small pages built in code, exported to PDF and read back with real readers (pikepdf, pdftotext,
// qpdf): text, pictures, links, the outline, page sizes, the document information, and the
// faults a writer must not make (unescaped strings, non-finite numbers, a greyscale JPEG declared
// as colour).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <thread>
#include <jpeglib.h>

#include "engine/export/prepared_pages_builder.h"
#include "engine/model/band.h"
#include "engine/model/memo_view.h"
#include "engine/model/views.h"
#include "exports/pdf/pdf_export.h"
#include "exports/pdf/pdf_test_support.h"
#include "platform/image/encoders.h"

namespace rs::engine {
namespace {

using namespace pdf_test;

// A greyscale (one component) JPEG of a horizontal ramp.
std::string GreyJpeg(int width, int height) {
  // Compresses into memory: jpeg_mem_dest lets libjpeg allocate and grow the buffer, and buffer
  // and size are complete only after jpeg_finish_compress. That is why the copy into the string
  // comes after it, and std::free of the buffer comes after jpeg_destroy_compress.
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = 1;
  // in_color_space and input_components must be set before jpeg_set_defaults, which picks the
  // stored colour space from them. With one grey component the file stays single-component, which
  // the pictures case expects to read back as DeviceGray.
  info.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<unsigned char> row(width);
  // Each column's grey is x * 255 / (width - 1). For width 30, column 0 is 0 and column 29 is 255.
  // The std::max keeps a width of 1 from dividing by zero.
  for (int x = 0; x < width; ++x) row[x] = static_cast<unsigned char>(x * 255 / std::max(1, width - 1));
  // The same row is written for every scanline, so all rows are equal and the picture is a
  // horizontal ramp.
  while (info.next_scanline < info.image_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  std::string out(reinterpret_cast<char*>(buffer), size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return out;
}

// Makes a checkerboard of 4 × 4 pixel cells: (x / 4 + y / 4) % 2 is odd for red cells, which carry
// `alpha`, and even for blue cells, which are always opaque. For example, x = 5, y = 1 gives 1 + 0
// = 1, a red cell. An alpha below 255 makes the picture partly transparent, which the pictures
// case expects to show as smask=1.
Image Squares(int width, int height, std::uint8_t alpha) {
  Image image(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.At(x, y) = ((x / 4 + y / 4) % 2) ? Argb(alpha, 200, 40, 40) : Argb(255, 40, 40, 200);
  return image;
}

// One export case: `pages` builds the report, `setup` may change the filter before export, and the
// other fields are checked by SmallPagesReadBackWithRealReaders. probe_has lines must appear
// exactly. probe_counts prefixes must start exactly that many lines. An empty `setup` leaves the
// filter as ExportToBytes sets it.
struct PageCase {
  const char* name;
  std::function<TfrxPreparedPages()> pages;
  std::function<void(TfrxPDFExport&)> setup;
  std::vector<std::string> probe_has;      // lines pikepdf must give
  std::vector<std::string> probe_lacks;    // prefixes of lines it must not give
  std::vector<std::string> text_has;       // what pdftotext must find
  std::map<std::string, int> probe_counts; // prefix -> number of lines
};

// Adds a 300 × 20 memo to the builder's current band through b.View and returns it by reference,
// so a case can set more fields on the same memo, as the Hebrew and bold lines do.
TfrxMemoView& Memo(PreparedPagesBuilder& b, double left, double top, const std::string& text) {
  auto& memo = b.View<TfrxMemoView>(left, top, 300, 20);
  memo.Text = text;
  return memo;
}

// Built anew on each call, so each case's `pages` lambda makes fresh pages. The cases share
// nothing between them.
std::vector<PageCase> Cases() {
  return {
      {"text runs in Latin, Chinese and Hebrew with their fonts embedded as subsets",
       [] {
         PreparedPagesBuilder b;
         b.Page();
         b.Band<TfrxMasterData>(40, 200);
         Memo(b, 0, 0, "Gumbär Gummibärchen 2,250.00");
         Memo(b, 0, 30, "台北美食貿易有限公司 凍頂烏龍茶");
         // The Hebrew line is read right to left; pdftotext must still find its words in text_has.
         Memo(b, 0, 60, "שלום עולם").RTLReading = true;
         auto& bold = Memo(b, 0, 90, "Bold heading");
         bold.Font.Style = fsBold;
         return b.Finish();
       },
       {},
       {"pages 1"},
       {"image"},
       {"Gumbär Gummibärchen 2,250.00", "台北美食貿易有限公司 凍頂烏龍茶", "Bold heading", "שלום עולם"},
       {{"font ", 3}}},  // Liberation Sans (Latin and Hebrew), its bold face, WenQuanYi Micro Hei
      {"pictures: a JPEG as it is, a greyscale JPEG as grey, other pictures as compressed samples",
       [] {
         PreparedPagesBuilder b;
         b.Page();
         b.Band<TfrxMasterData>(40, 400);
         // The expected probe lines say how each picture is stored: the colour JPEG is passed
         // through as DCTDecode DeviceRGB, the grey JPEG as DCTDecode DeviceGray, and both PNGs as
         // FlateDecode samples. Only the alpha-80 PNG gets a soft mask. Mask objects themselves
         // print no image line, so five views give the count of 4 because the picture at 175
         // repeats this one.
         b.View<TfrxPictureView>(0, 0, 100, 50).Picture = EncodeJpeg(Squares(32, 16, 255), 90);
         b.View<TfrxPictureView>(0, 60, 100, 50).Picture = GreyJpeg(30, 10);
         b.View<TfrxPictureView>(0, 120, 100, 50).Picture = EncodePng(Squares(24, 12, 255));
         b.View<TfrxPictureView>(0, 180, 100, 50).Picture = EncodePng(Squares(20, 10, 80));
         // The same picture again: shown by reference, not written twice.
         b.View<TfrxPictureView>(200, 0, 100, 50).Picture = EncodeJpeg(Squares(32, 16, 255), 90);
         return b.Finish();
       },
       {},
       {"image DCTDecode DeviceRGB 32 16 smask=0", "image DCTDecode DeviceGray 30 10 smask=0",
        "image FlateDecode DeviceRGB 24 12 smask=0", "image FlateDecode DeviceRGB 20 10 smask=1"},
       {},
       {},
       {{"image ", 4}}},
      {"links to a URI, an anchor, a page by number, and to a page that was not exported",
       [] {
         PreparedPagesBuilder b;
         b.Page();
         b.Band<TfrxMasterData>(40, 200);
         auto& uri = Memo(b, 0, 0, "web");
         uri.Hyperlink.Kind = TfrxHyperlinkKind::hkURL;
         // The expected probe line shows what the writer does with this value: the outer spaces
         // are dropped, the inner space becomes %20, ä becomes its UTF-8 bytes %C3%A4, and the
         // parentheses and backslash stay as they are.
         uri.Hyperlink.Value = " https://example.com/a b(c)\\d?q=ä ";
         Memo(b, 0, 30, "anchor").URL = "#Totals";
         Memo(b, 0, 60, "page").URL = "@2";
         // "@3" names the third report page. Since PageNumbers keeps only pages 1 and 2, this link
         // must come out as "link 0 nowhere" rather than being dropped, which keeps the link count
         // at 4.
         Memo(b, 0, 90, "far").URL = "@3";
         b.Page();
         b.Band<TfrxMasterData>(40, 200);
         Memo(b, 0, 0, "second page");
         b.Page();
         b.Band<TfrxMasterData>(40, 200);
         Memo(b, 0, 0, "third page");
         TfrxPreparedPages pages = b.Finish();
         // The anchor named Totals is placed on report page index 1, so the "#Totals" link
         // resolves to exported page 1 like the "@2" link. The two differ only in their y values.
         pages.Anchors.push_back({"Totals", 1, 100});
         return pages;
       },
       [](TfrxPDFExport& f) { f.PageNumbers = "1-2"; },
       {"pages 2", "link 0 uri=https://example.com/a%20b(c)\\d?q=%C3%A4", "link 0 dest=1 y=767",
        "link 0 dest=1 y=842", "link 0 nowhere"},
       {},
       {},
       {{"link ", 4}}},
      {"the outline: nested items at their places; items of pages not exported left out",
       [] {
         PreparedPagesBuilder b;
         for (int i = 0; i < 3; ++i) {
           b.Page();
           b.Band<TfrxMasterData>(40, 100);
           Memo(b, 0, 0, "page " + std::to_string(i + 1));
         }
         TfrxPreparedPages pages = b.Finish();
         // Each entry gives the title, the report page index, a position and the nesting depth;
         // the depth shows as the probe's number after "outline". With PageNumbers "1,3", report
         // page 2 becomes exported page 1, so "Invoice 3" prints page=1. "Invoice 2" sits on the
         // skipped page and is left out, so six entries give 5 lines. The parentheses, backslash
         // and é check that titles round-trip through escaping.
         pages.Outline = {{"Invoice (1)", 0, 0, 0},  {"Lines \\ 1", 0, 200, 1}, {"Invoice 2", 1, 0, 0},
                          {"Invoice 3", 2, 0, 0},    {"Lines 3", 2, 100, 1},     {"Détail 3", 2, 150, 2}};
         return pages;
       },
       [](TfrxPDFExport& f) {
         f.Outline = true;
         f.PageNumbers = "1,3";
       },
       {"pagemode UseOutlines", "outline 0 page=0 Invoice (1)", "outline 1 page=0 Lines \\ 1", "outline 0 page=1 Invoice 3",
        "outline 1 page=1 Lines 3", "outline 2 page=1 Détail 3"},
       {"outline 0 page=1 Invoice 2"},
       {},
       {{"outline ", 5}}},
      {"page sizes and orientation come from each report page",
       [] {
         PreparedPagesBuilder b;
         // Sizes are in millimetres and the probe prints points (mm × 72 / 25.4). For example, 210
         // mm gives 595.28 and 100 × 50 mm gives 283.46 × 141.73. With no text there are no fonts,
         // and without the Outline setting the page mode is UseNone.
         b.Page(210, 297);
         b.Page(297, 210).Orientation = TfrxPrinterOrientation::poLandscape;
         b.Page(100, 50);
         return b.Finish();
       },
       {},
       {"pages 3", "page 0 595.28 841.89", "page 1 841.89 595.28", "page 2 283.46 141.73", "pagemode UseNone"},
       {"font ", "outline "},
       {},
       {}},
      {"the document information, with strings that need escaping",
       [] {
         PreparedPagesBuilder b;
         b.Page();
         return b.Finish();
       },
       [](TfrxPDFExport& f) {
         // The probe's lines are split at "\n", so this title's "\r" stays at the end of the "info
         // Title" line and "next" falls onto a line of its own. The expected line therefore ends
         // in "\r".
         f.Title = "Sales (2024) \\ Q1\r\nnext";
         f.Author = "Ünïcode ()\\";
         f.Keywords = "台北";
       },
       {"info Title Sales (2024) \\ Q1\r", "info Author Ünïcode ()\\", "info Keywords 台北",
        "info Subject VivoRedevo PDF export", "info Creator reportserver"},
       {},
       {},
       {}},
      {"the page background picture is drawn only when asked for",
       [] {
         PreparedPagesBuilder b;
         auto& page = b.Page();
         auto* background = page.Add<TfrxPictureView>();
         // A picture view named "_pagebackground" on the page itself. With the default settings it
         // must leave no image in the file; BackgroundSettingDrawsThePageBackground checks the
         // other setting.
         background->Name = "_pagebackground";
         background->Width = page.Width;
         background->Height = page.Height;
         background->Picture = EncodePng(Squares(8, 8, 255));
         return b.Finish();
       },
       {},
       {},
       {"image "},
       {},
       {}},
      {"an empty report is a valid file without pages",
       [] { return TfrxPreparedPages(); },
       [](TfrxPDFExport& f) { f.Outline = true; },
       {"pages 0", "pagemode UseOutlines"},
       {"outline ", "font "},
       {},
       {}},
  };
}

TEST(PdfExportTest, SmallPagesReadBackWithRealReaders) {
  if (!HaveTool("pdftotext") || !HaveTool("qpdf")) GTEST_SKIP() << "poppler-utils or qpdf missing";
  TempFolder folder;
  int n = 0;
  for (const PageCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    // The file names are case1.pdf, case2.pdf and so on, in Cases() order, so a failing case can
    // be found in the folder by its position.
    const std::string path = folder.File("case" + std::to_string(++n) + ".pdf");
    ASSERT_TRUE(WriteWholeFile(path, ExportToBytes(c.pages(), c.setup)));
    EXPECT_EQ(QpdfProblems(path), "");
    const std::vector<std::string> probe = Probe(path);
    std::string all;
    for (const std::string& line : probe) all += line + "\n";
    // Every fact the probe read goes into the trace, so any failed expectation below shows the
    // whole probe output.
    SCOPED_TRACE(all);
    for (const std::string& line : c.probe_has) EXPECT_TRUE(Has(probe, line)) << line;
    for (const std::string& prefix : c.probe_lacks) EXPECT_EQ(CountStarting(probe, prefix), 0) << prefix;
    for (const auto& [prefix, count] : c.probe_counts) EXPECT_EQ(CountStarting(probe, prefix), count) << prefix;
    for (const std::string& line : probe) {
      // ExportToBytes turns EmbeddedFonts on, so every Type0 font of every case must be an
      // embedded CIDFontType2 with a ToUnicode map. Without that map, the pdftotext checks could
      // not recover the text.
      if (line.rfind("font ", 0) == 0) {
        EXPECT_NE(line.find("CIDFontType2 embedded=1 tounicode=1"), std::string::npos) << line;
      }
    }
    const std::string text = Text(path);
    for (const std::string& words : c.text_has) EXPECT_NE(text.find(words), std::string::npos) << words << "\n" << text;
  }
}

TEST(PdfExportTest, BackgroundSettingDrawsThePageBackground) {
  PreparedPagesBuilder b;
  auto& page = b.Page();
  auto* background = page.Add<TfrxPictureView>();
  background->Name = "_pagebackground";
  background->Width = page.Width;
  background->Height = page.Height;
  background->Picture = EncodePng(Squares(8, 8, 255));
  const TfrxPreparedPages pages = b.Finish();
  TempFolder folder;
  const std::string path = folder.File("background.pdf");
  // With Background on, the same page as the background case now writes the 8 × 8 opaque PNG as
  // one FlateDecode picture without a mask.
  WriteWholeFile(path, ExportToBytes(pages, [](TfrxPDFExport& f) { f.Background = true; }));
  EXPECT_TRUE(Has(Probe(path), "image FlateDecode DeviceRGB 8 8 smask=0"));
}

TEST(PdfExportTest, DeterministicFilesAreTheSameByteForByte) {
  auto pages = [] {
    PreparedPagesBuilder b;
    b.Page();
    b.Band<TfrxMasterData>(40, 100);
    Memo(b, 0, 0, "Same bytes 台北");
    b.View<TfrxBarCodeView>(0, 30, 200, 50).Text = "RS-0042";
    return b.Finish();
  };
  // Deterministic mode must make the two exports of freshly built, equal pages byte-equal, and it
  // fixes the creation date at the Unix epoch.
  const auto fixed = [](TfrxPDFExport& f) { f.Deterministic = true; };
  const std::string first = ExportToBytes(pages(), fixed), second = ExportToBytes(pages(), fixed);
  EXPECT_EQ(first, second);
  EXPECT_NE(first.find("/CreationDate(D:19700101000000Z)"), std::string::npos);
  // Without the fixed mode each file gets its own identifier and time.
  EXPECT_NE(ExportToBytes(pages()), ExportToBytes(pages()));
}

// Views whose numbers are damaged (not-a-number and infinite positions and sizes, absurd frames;
// a prepared report cannot hold them, but a filter must not depend on that) still give a file
// every reader takes: no number is written that is not a number.
TEST(PdfExportTest, NonFiniteNumbersNeverReachTheFile) {
  // The filter is driven by hand in the order Start, StartPage, ExportObject for each view,
  // FinishPage, Finish. This lets views with values a builder would refuse reach ExportObject
  // directly.
  const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
  TfrxReportPage page;
  auto* band = page.Add<TfrxMasterData>();
  auto* memo = band->Add<TfrxMemoView>();
  memo->Left = nan;
  memo->Width = 100, memo->Height = 20;
  memo->Text = "not a place";
  memo->Frame.Typ = ftLeft | ftTop;
  memo->Frame.LeftLine.Width = inf;
  auto* line = band->Add<TfrxLineView>();
  line->Width = inf, line->Height = nan;
  auto* shape = band->Add<TfrxShapeView>();
  // Finite but huge values; AppendNumber writes them clamped to ±10000000 (see pdf_syntax_test),
  // so no exponent appears.
  shape->Left = 1e300, shape->Top = -1e300, shape->Width = shape->Height = 5;
  shape->Color = 0xFF;
  auto* barcode = band->Add<TfrxBarCodeView>();  // through the vector translator
  barcode->Width = nan, barcode->Height = 40;
  barcode->Text = "X";
  std::ostringstream out;
  TfrxPDFExport filter;
  // Uncompressed streams keep the content operators readable, so the word search below sees every
  // number written.
  filter.Compressed = false;
  filter.Stream = &out;
  ASSERT_TRUE(filter.Start());
  filter.StartPage(page, 0);
  for (const TfrxView* view : {static_cast<TfrxView*>(memo), static_cast<TfrxView*>(line), static_cast<TfrxView*>(shape),
                               static_cast<TfrxView*>(barcode)})
    filter.ExportObject(*view);
  filter.FinishPage(page, 0);
  filter.Finish();
  const std::string bytes = out.str();
  // "e+" catches exponent notation such as 1e+300; "nan", "NaN" and "inf" catch the spellings of
  // non-finite values.
  for (const char* word : {"nan", "inf", "NaN", "e+"}) EXPECT_EQ(bytes.find(word), std::string::npos) << word;
  TempFolder folder;
  const std::string path = folder.File("nan.pdf");
  WriteWholeFile(path, bytes);
  EXPECT_EQ(QpdfProblems(path), "");
}

// A gradient of one colour is one fill of that colour.
TEST(PdfExportTest, GradientOfEqualColoursIsOneFill) {
  PreparedPagesBuilder b;
  b.Page();
  b.Band<TfrxMasterData>(40, 100);
  auto& gradient = b.View<TfrxGradientView>(0, 0, 200, 80);
  // The colour's low byte is red: 0x80 / 255 = 0.502, 0x40 / 255 = 0.251 and 0x20 / 255 = 0.125
  // give the expected "0.502 0.251 0.125 rg".
  gradient.BeginColor = gradient.EndColor = 0x204080;
  gradient.Style = TfrxGradientStyle::gsElliptic;
  const std::string bytes = ExportToBytes(b.Finish(), [](TfrxPDFExport& f) { f.Compressed = false; });
  const std::string colour = "0.502 0.251 0.125 rg";
  ASSERT_NE(bytes.find(colour), std::string::npos);
  // No second occurrence after the first means the colour is set once, not once per step of an
  // elliptic gradient.
  EXPECT_EQ(bytes.find(colour, bytes.find(colour) + 1), std::string::npos);
}

// A memo's text is clipped to the memo's box exactly when its glyphs reach outside the box: a
// clip left out where the text overflows shows text across the neighbouring cells; a clip for
// every cell of a table makes each cell's text several operators longer.
TEST(PdfExportTest, TextIsClippedOnlyWhereItCrossesItsBox) {
  struct Case {
    const char* name;
    const char* text;
    double width, height;
    bool word_wrap, clipped;
    bool clip_written;
  };
  // The fields after the size are WordWrap, Clipped and whether a clip must be written. Only the
  // overflowing cases with Clipped on expect one. The last case overflows like the second, but
  // with Clipped off it expects none.
  const Case cases[] = {
      {"text inside its box", "Order 10234", 300, 20, true, true, false},
      {"a line wider than its box", "a line far wider than its narrow box", 40, 20, false, true, true},
      {"a box lower than its text", "Order", 300, 8, true, true, true},
      {"a word cut into more lines than its box holds", "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww", 300, 20, true, true, true},
      {"overflowing text of a memo that does not clip", "a line far wider than its narrow box", 40, 20, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PreparedPagesBuilder b;
    b.Page();
    b.Band<TfrxMasterData>(40, 100);
    auto& memo = b.View<TfrxMemoView>(10, 10, c.width, c.height);
    memo.Text = c.text;
    memo.WordWrap = c.word_wrap;
    memo.Clipped = c.clipped;
    const std::string bytes = ExportToBytes(b.Finish(), [](TfrxPDFExport& f) { f.Compressed = false; });
    // The last "BT" opens the memo's text object.
    const size_t last_text = bytes.rfind("BT\n");
    ASSERT_NE(last_text, std::string::npos);
    // A clip is a rectangle path followed by "W n", which clips without painting. Searching for "
    // re\nW n\n" finds the first such clip in the uncompressed file.
    const size_t clip = bytes.find(" re\nW n\n");
    EXPECT_EQ(clip != std::string::npos, c.clip_written);
    if (c.clip_written) EXPECT_LT(clip, last_text);  // in force before the overflowing text is shown
  }
}

// Stream lengths, cross-reference entries and their offsets are what readers rely on.
TEST(PdfExportTest, CrossReferenceEntriesPointAtTheirObjects) {
  PreparedPagesBuilder b;
  b.Page();
  b.Band<TfrxMasterData>(40, 100);
  Memo(b, 0, 0, "xref");
  const std::string bytes = ExportToBytes(b.Finish());
  // The last "xref" section; startxref must point at its "x", one byte past the newline searched
  // for.
  const size_t xref = bytes.rfind("\nxref\r\n");
  ASSERT_NE(xref, std::string::npos);
  // 11 is the length of "startxref\r\n", so the number starts right after it.
  const size_t start = std::stoul(bytes.substr(bytes.rfind("startxref\r\n") + 11));
  EXPECT_EQ(start, xref + 1);
  // 7 skips "\nxref\r\n". The first line is the subsection header "0 N", and substr(2) reads N,
  // the number of entries.
  std::istringstream table(bytes.substr(xref + 7));
  std::string line;
  std::getline(table, line);
  const int count = std::stoi(line.substr(2));
  std::getline(table, line);
  // Entry 0 is the free head of the list, which is always offset 0 with generation 65535.
  EXPECT_EQ(line, "0000000000 65535 f\r");
  for (int number = 1; number < count; ++number) {
    std::getline(table, line);
    ASSERT_EQ(line.size(), 19u) << line;  // 20 bytes with the LF
    const size_t offset = std::stoul(line.substr(0, 10));
    // Each entry's first 10 characters are the offset. The object written there must begin with
    // "<number> 0 obj"; the 6 counts the characters of " 0 obj".
    EXPECT_EQ(bytes.compare(offset, std::to_string(number).size() + 6, std::to_string(number) + " 0 obj"), 0) << number;
  }
  // Every stream's /Length is the count of bytes between "stream" and "endstream".
  for (size_t at = bytes.find("/Length "); at != std::string::npos; at = bytes.find("/Length ", at + 1)) {
    // The value after "/Length " (8 characters) is read as the stream's length. The data begins 7
    // bytes after "stream\n", and exactly `length` bytes later "\nendstream" (10 characters) must
    // follow.
    const size_t length = std::stoul(bytes.substr(at + 8));
    const size_t data = bytes.find("stream\n", at) + 7;
    EXPECT_EQ(bytes.compare(data + length, 10, "\nendstream"), 0);
  }
}

}  // namespace
}  // namespace rs::engine

namespace rs::engine {
namespace {

// Reports export concurrently: exports share only the font service and the stand-in map for faces
// that cannot be embedded. Four exports of the same pages at once give the same bytes as one alone.
TEST(PdfExportTest, ConcurrentExportsGiveTheSameFiles) {
  PreparedPagesBuilder b;
  for (int p = 0; p < 3; ++p) {
    b.Page();
    b.Band<TfrxMasterData>(40, 300);
    // Each page mixes Latin, Chinese and Hebrew text, a barcode and a semi-transparent picture, so
    // fonts, vector drawing and masks are all written while the threads run.
    for (int i = 0; i < 10; ++i) Memo(b, 0, 20.0 * i, "Zeile " + std::to_string(i) + " 台北 שלום page " + std::to_string(p));
    b.View<TfrxBarCodeView>(0, 220, 200, 50).Text = "CONCURRENT";
    b.View<TfrxPictureView>(300, 0, 40, 40).Picture = EncodePng(Squares(8, 8, 100));
  }
  const TfrxPreparedPages pages = b.Finish();
  const auto fixed = [](TfrxPDFExport& f) { f.Deterministic = true; };
  const std::string alone = ExportToBytes(pages, fixed);
  std::vector<std::string> results(4);
  std::vector<TfrxPreparedPages> copies(results.size(), pages);  // prepared pages serve one thread each
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < results.size(); ++i)
    threads.emplace_back([&, i] { results[i] = ExportToBytes(copies[i], fixed); });
  for (std::thread& t : threads) t.join();
  for (const std::string& result : results) EXPECT_EQ(result, alone);
}

}  // namespace
}  // namespace rs::engine
