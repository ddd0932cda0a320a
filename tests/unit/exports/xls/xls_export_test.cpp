// The XLS export from prepared pages to the written file: sheets per page, single sheet and
// chunks, the page pool, options, and the files opened with the readers users have.
#include "exports/xls/xls_export.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/export/memory_transport.h"
#include "engine/export/prepared_pages_builder.h"
#include "engine/layout/text_measurer.h"
#include "engine/model/band.h"
#include "engine/model/memo_view.h"
#include "engine/model/views.h"
#include "reader_check.h"
#include "xls_book_reader.h"

namespace rs::xls {
namespace {

using engine::PreparedPagesBuilder;
using engine::TfrxMasterData;
using engine::TfrxMemoView;
using engine::TfrxPreparedPages;
using test::Book;
using test::ReadBook;

// A fixed creation time keeps the written bytes and document properties independent of the clock.
constexpr std::int64_t kFixedTime = 1547239331;  // 11 January 2019, 20:42:11 UTC

// The bytes stored under the export's one file name, with the errors the filter collected.
struct Exported {
  std::string file;
  std::vector<std::string> errors;
};

// Digits 8 pixels wide: column widths come out as 32 per pixel.
const engine::FixedWidthMeasurer& Measurer() {
  static const engine::FixedWidthMeasurer measurer;
  return measurer;
}

// Exports into memory with the fixed measurer, file name and creation time, then lets configure
// change any setting before ExportPages runs. Exceptions from configure or ExportPages reach the
// caller, which the options test relies on.
Exported Export(const TfrxPreparedPages& pages, const std::function<void(TfrxBIFFExport&)>& configure = {}) {
  engine::TfrxMemoryTransport transport;
  TfrxBIFFExport filter;
  filter.SetIOTransport(&transport);
  filter.SetTextMeasurer(Measurer());
  filter.FileName = "out/report.xls";
  filter.CreationTime = kFixedTime;
  if (configure) configure(filter);
  engine::ExportPages(pages, filter);
  return {transport.files["out/report.xls"], filter.Errors};
}

// Adds a memo on the current band and returns it, so callers can set its font or display format.
TfrxMemoView& Text(PreparedPagesBuilder& b, double left, double top, double width, double height, const std::string& text) {
  auto& m = b.View<TfrxMemoView>(left, top, width, height);
  m.Text = text;
  return m;
}

// `pages` pages, each a title and `rows` rows of two memos.
TfrxPreparedPages Listing(int pages, int rows) {
  PreparedPagesBuilder b;
  for (int p = 0; p < pages; ++p) {
    b.Page();
    b.Band<TfrxMasterData>(40, 30);
    Text(b, 0, 0, 300, 30, "Page title " + std::to_string(p + 1)).Font.Style = engine::fsBold;
    for (int r = 0; r < rows; ++r) {
      b.Band<TfrxMasterData>(80 + r * 20, 20);
      // Page p, row r gives "Item p.r" and r * 10; for example page index 1, row 39 gives "Item
      // 1.39" and "390".
      Text(b, 0, 0, 100, 20, "Item " + std::to_string(p) + "." + std::to_string(r));
      Text(b, 100, 0, 200, 20, std::to_string(r * 10));
    }
  }
  return b.Finish();
}

// Binary mode keeps the bytes unchanged on any platform; the caller removes the file after the
// reader has run.
std::string Write(const std::string& name, const std::string& bytes) {
  const std::string path = (std::filesystem::temp_directory_path() / name).string();
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

TEST(XlsExport, EachPageBecomesASheetWithItsPaper) {
  PreparedPagesBuilder b;
  b.Page();
  b.Band<TfrxMasterData>(40, 40);
  Text(b, 0, 0, 100, 20, "A");
  Text(b, 100, 0, 100, 20, "B");
  Text(b, 200, 0, 100, 20, "C");
  // Width 300 covers the three 100-wide memos above, so this memo spans columns 0 to 2 of row 1.
  Text(b, 0, 20, 300, 20, "Spanning three columns");
  // A 215.9 by 279.4 mm page, which comes out below as paper code 1, in landscape, with 25.4 mm
  // margins.
  auto& letter = b.Page(215.9, 279.4);
  letter.Orientation = engine::TfrxPrinterOrientation::poLandscape;
  letter.LeftMargin = letter.TopMargin = 25.4;
  b.Band<TfrxMasterData>(40, 20);
  Text(b, 0, 0, 50, 20, "second");
  b.Page();
  b.Band<TfrxMasterData>(40, 20);
  Text(b, 0, 0, 50, 20, "third");
  const Exported out = Export(b.Finish());
  ASSERT_TRUE(out.errors.empty()) << out.errors.front();
  const Book book = ReadBook(out.file);
  ASSERT_EQ(book.sheets.size(), 3u);
  // Sheet names are "Page " plus the page's zero-based index.
  EXPECT_EQ(book.sheets[0].name, "Page 0");
  EXPECT_EQ(book.sheets[2].name, "Page 2");

  const test::Sheet& first = book.sheets[0];
  EXPECT_EQ(first.Text(0, 0), "A");
  EXPECT_EQ(first.Text(0, 2), "C");
  // The spanning memo: its text in the first cell, two empty cells of the same format, merged.
  EXPECT_EQ(first.Text(1, 0), "Spanning three columns");
  EXPECT_EQ(first.cells.at({1, 1}).id, kBlank);
  EXPECT_EQ(first.cells.at({1, 2}).xf, first.cells.at({1, 0}).xf);
  EXPECT_EQ(first.merged, (std::vector<test::Range>{{1, 1, 0, 2}}));
  // At 32 width units per pixel, the 100-wide column gives 3200.
  EXPECT_EQ(first.widths.at(0), 100 * 256 / 8);
  // A row height of 20 is written as 20 * 15 = 300.
  EXPECT_EQ(first.heights.at(1), 20 * 15);
  EXPECT_EQ(first.paper, 9);
  EXPECT_TRUE(first.portrait);
  // The first page keeps its default margin, which comes out as 10 / 25.4 inches.
  EXPECT_DOUBLE_EQ(first.left_margin, 10 / 25.4);

  const test::Sheet& second = book.sheets[1];
  EXPECT_EQ(second.Text(0, 0), "second");
  EXPECT_EQ(second.paper, 1) << "Letter";
  EXPECT_FALSE(second.portrait);
  // The 25.4 mm margin set on this page gives exactly 1 inch.
  EXPECT_DOUBLE_EQ(second.left_margin, 1.0);
  EXPECT_EQ(second.widths.at(0), 50 * 256 / 8);
}

TEST(XlsExport, ChunksCutTheStackedPagesIntoSheetsOfRows) {
  PreparedPagesBuilder b;
  b.Page();
  // A single 5000-high band holds 250 memos 20 apart, so the rows come from memo positions alone.
  b.Band<TfrxMasterData>(0, 5000);
  for (int r = 0; r < 250; ++r) Text(b, 0, r * 20, 100, 20, "row " + std::to_string(r));
  // With 100 rows per chunk, 250 rows split as 100, 100 and 50. Sheet 1 restarts at row 0 with
  // "row 100", and the last sheet ends at row 49 with "row 249".
  const Exported out = Export(b.Finish(), [](TfrxBIFFExport& f) { f.SetChunkSize(100); });
  ASSERT_TRUE(out.errors.empty());
  const Book book = ReadBook(out.file);
  ASSERT_EQ(book.sheets.size(), 3u);
  EXPECT_EQ(book.sheets[0].Rows(), 100);
  EXPECT_EQ(book.sheets[1].Rows(), 100);
  EXPECT_EQ(book.sheets[2].Rows(), 50);
  EXPECT_EQ(book.sheets[1].Text(0, 0), "row 100");
  EXPECT_EQ(book.sheets[2].Text(49, 0), "row 249");
  // Chunk sheets are named by chunk index, although the report has only one page.
  EXPECT_EQ(book.sheets[2].name, "Page 2");
}

TEST(XlsExport, SingleSheetHasPageBreaksAndOnePageHeaderAndFooter) {
  PreparedPagesBuilder b;
  for (int p = 0; p < 3; ++p) {
    b.Page();
    b.Band<engine::TfrxPageHeader>(38, 20);
    Text(b, 0, 0, 200, 20, "Header");
    b.Band<TfrxMasterData>(60, 20);
    Text(b, 0, 0, 200, 20, "Body " + std::to_string(p));
    b.Band<engine::TfrxPageFooter>(1000, 20);
    Text(b, 0, 0, 200, 20, "Footer");
  }
  const Exported out = Export(b.Finish(), [](TfrxBIFFExport& f) { f.SingleSheet = true; });
  ASSERT_TRUE(out.errors.empty());
  const Book book = ReadBook(out.file);
  ASSERT_EQ(book.sheets.size(), 1u);
  const test::Sheet& sheet = book.sheets[0];
  // Maps each non-empty text to the rows it appears in, to count repeats and compare positions.
  std::map<std::string, std::vector<int>> rows;
  for (const auto& [at, cell] : sheet.cells)
    if (!cell.text.empty()) rows[cell.text].push_back(at.first);
  // Each of the three pages has a header and a footer, yet only one of each is written.
  EXPECT_EQ(rows["Header"].size(), 1u);
  EXPECT_EQ(rows["Footer"].size(), 1u);
  ASSERT_EQ(rows["Body 2"].size(), 1u);
  EXPECT_LT(rows["Header"][0], rows["Body 0"][0]);
  EXPECT_GT(rows["Footer"][0], rows["Body 2"][0]);
  // Breaks fall where the second and third pages' bodies begin, and there is none before the first
  // page.
  EXPECT_EQ(sheet.page_breaks, (std::vector<int>{rows["Body 1"][0], rows["Body 2"][0]}));
}

TEST(XlsExport, PagePoolGivesTheSameSheetsInPageOrder) {
  const TfrxPreparedPages pages = Listing(7, 12);
  // Lists each sheet's name and its cell texts in row-then-column order, with an empty string for
  // each cell that is not a label.
  auto texts = [](const Book& book) {
    std::vector<std::pair<std::string, std::vector<std::string>>> out;
    for (const auto& s : book.sheets) {
      std::vector<std::string> cells;
      for (const auto& [at, cell] : s.cells) cells.push_back(cell.text);
      out.emplace_back(s.name, cells);
    }
    return out;
  };
  // The reference comes from an export with default settings, and each pool size must reproduce it
  // exactly.
  const auto expected = texts(ReadBook(Export(pages).file));
  ASSERT_EQ(expected.size(), 7u);
  for (int threads : {1, 2, 4}) {
    const Exported out = Export(pages, [threads](TfrxBIFFExport& f) { f.SetParallelPages(threads); });
    ASSERT_TRUE(out.errors.empty());
    EXPECT_EQ(texts(ReadBook(out.file)), expected) << threads << " threads";
  }
  // A page range gives the pool fewer pages than the report has; it waits for those only.
  const Exported range = Export(pages, [](TfrxBIFFExport& f) {
    f.SetParallelPages(3);
    f.PageNumbers = "2-3";
  });
  const Book book = ReadBook(range.file);
  ASSERT_EQ(book.sheets.size(), 2u);
  // The name keeps the report's zero-based index of page 2, so the first sheet is "Page 1", not
  // "Page 0".
  EXPECT_EQ(book.sheets[0].name, "Page 1");
  EXPECT_EQ(book.sheets[0].Text(0, 0), "Page title 2");
}

TEST(XlsExport, OptionsRefuseValuesOutsideTheirRange) {
  TfrxBIFFExport f;
  // Returns the invalid_argument message, or "no error" when the call returns normally; other
  // exception types escape and fail the test.
  auto message = [](const std::function<void()>& call) {
    try {
      call();
    } catch (const std::invalid_argument& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  EXPECT_EQ(message([&] { f.SetParallelPages(65); }), "Invalid value of ParallelPages property: 65");
  EXPECT_EQ(message([&] { f.SetChunkSize(-1); }), "Chunk size must be a non negative integer value.");
  EXPECT_EQ(message([&] { f.SetRowHeightScale(0); }), "RowHeightScale must be positive");
  // 255 characters is the longest password accepted; 256 is refused.
  EXPECT_EQ(message([&] { f.SetPassword(std::string(255, 'p')); }), "no error");
  EXPECT_EQ(message([&] { f.SetPassword(std::string(256, 'p')); }),
            "Attempting to set a password of 256 characters. The maximum allowed length of a password is 255 characters.");
  // The clash between SingleSheet and a chunk size is raised from within Export, so the call runs
  // a whole export.
  EXPECT_EQ(message([&] {
              Export(Listing(1, 1), [](TfrxBIFFExport& x) {
                x.SingleSheet = true;
                x.SetChunkSize(10);
              });
            }),
            "SingleSheet must be False when exporting to chunks");
}

TEST(XlsExport, CellsByTextKind) {
  PreparedPagesBuilder b;
  b.Page();
  b.Band<TfrxMasterData>(40, 200);
  // With a numeric format, the displayed "1,234.50" is parsed back to 1234.5 and written as a
  // NUMBER cell.
  auto& number = Text(b, 0, 0, 100, 20, "1,234.50");
  number.DisplayFormat.Kind = engine::TfrxFormatKind::fkNumeric;
  number.DisplayFormat.FormatStr = "#,##0.00";
  // A dd/mm/yyyy date becomes a NUMBER cell holding its date serial.
  auto& date = Text(b, 0, 20, 100, 20, "09/12/2021");
  date.DisplayFormat.Kind = engine::TfrxFormatKind::fkDateTime;
  date.DisplayFormat.FormatStr = "dd/mm/yyyy";
  Text(b, 0, 40, 100, 20, "=SUM(A1:A2)");
  // An unknown function name, so compiling the formula fails.
  Text(b, 0, 60, 100, 20, "=NOSUCH(1)");
  // With HTML tags allowed, the tags are stripped from the cell text.
  auto& rich = Text(b, 0, 80, 100, 20, "plain <b>bold</b>");
  rich.AllowHTMLTags = true;
  // CR LF in the memo becomes a single LF in the cell.
  Text(b, 0, 100, 100, 20, "two\r\nlines");
  const TfrxPreparedPages pages = b.Finish();
  const Book book = ReadBook(Export(pages).file);
  const test::Sheet& s = book.sheets.at(0);
  EXPECT_EQ(s.cells.at({0, 0}).id, kNumber);
  EXPECT_DOUBLE_EQ(s.cells.at({0, 0}).number, 1234.5);
  EXPECT_EQ(s.cells.at({1, 0}).id, kNumber);
  EXPECT_DOUBLE_EQ(s.cells.at({1, 0}).number, 44539);  // 9 December 2021
  EXPECT_EQ(s.cells.at({2, 0}).id, kFormula);
  EXPECT_EQ(s.Text(3, 0), "=NOSUCH(1)") << "a formula that does not compile stays text";
  EXPECT_EQ(s.Text(4, 0), "plain bold");
  EXPECT_EQ(s.Text(5, 0), "two\nlines");
  // With ExportFormulas off, the formula memo is written as plain text.
  const Book text_only = ReadBook(Export(pages, [](TfrxBIFFExport& f) { f.ExportFormulas = false; }).file);
  EXPECT_EQ(text_only.sheets.at(0).Text(2, 0), "=SUM(A1:A2)") << "without formulas it stays text";
}

TEST(XlsExport, PicturesBecomeDrawingsAnchoredToTheirCells) {
  PreparedPagesBuilder b;
  b.Page();
  b.Band<TfrxMasterData>(40, 100);
  Text(b, 0, 0, 100, 20, "Logo");
  // A shape view is drawn as a picture and becomes one OBJ record on the sheet.
  auto& shape = b.View<engine::TfrxShapeView>(100, 0, 60, 60);
  shape.Shape = engine::TfrxShapeKind::skEllipse;
  shape.Color = 0x0000FF;
  const TfrxPreparedPages pages = b.Finish();
  const Exported out = Export(pages);
  const Book book = ReadBook(out.file);
  EXPECT_EQ(book.sheets.at(0).drawings, 1);
  // The image data sits in the globals' MSODRAWINGGROUP record, and the check looks for the PNG
  // signature inside it.
  const auto group = test::Find(book.globals, kMsoDrawingGroup);
  ASSERT_EQ(group.size(), 1u);
  EXPECT_NE(group[0].data.find("\x89PNG"), std::string::npos);
  // With Pictures off, no OBJ record is written.
  const Exported without = Export(pages, [](TfrxBIFFExport& f) { f.Pictures = false; });
  EXPECT_EQ(ReadBook(without.file).sheets.at(0).drawings, 0);
}

TEST(XlsExport, SameInputSameBytes) {
  const TfrxPreparedPages pages = Listing(2, 5);
  // Two exports of the same pages must give identical bytes.
  const Exported a = Export(pages), b = Export(pages);
  EXPECT_EQ(a.file, b.file);
  // With CreationTime unset, the time comes from SOURCE_DATE_EPOCH; set to kFixedTime's value, it
  // must reproduce the same file. The variable is unset right after, so later tests see the normal
  // environment.
  setenv("SOURCE_DATE_EPOCH", "1547239331", 1);
  const Exported c = Export(pages, [](TfrxBIFFExport& f) { f.CreationTime.reset(); });
  unsetenv("SOURCE_DATE_EPOCH");
  EXPECT_EQ(a.file, c.file);
}

// ---- the files opened with the readers users have ----

TEST(XlsExportReaders, WidePagesAndLongTextsOpenInXlrd) {
  PreparedPagesBuilder b;
  // A 4000 mm wide page with 300 memos, each 12 wide, gives 300 columns.
  b.Page(4000, 297);
  b.Band<TfrxMasterData>(0, 60);
  for (int c = 0; c < 300; ++c) Text(b, c * 12, 0, 12, 20, "c" + std::to_string(c));
  std::string memo;
  // A 70000-character memo; the reader reports 32767, so the cell text is cut to that length.
  for (int i = 0; memo.size() < 70000; ++i) memo += "word" + std::to_string(i % 10) + " ";
  memo.resize(70000);
  Text(b, 0, 20, 120, 40, memo);
  const Exported out = Export(b.Finish());
  ASSERT_TRUE(out.errors.empty());
  const std::string path = Write("rs-xls-wide.xls", out.file);
  // Runs the Python script with the file path as its argument and returns whether the tool is
  // available, the exit status and the output.
  const auto r = rs::test::RunReaderScript(
      "xlrd",
      "import sys, xlrd\n"
      "b = xlrd.open_workbook(sys.argv[1], formatting_info=True)\n"
      "for s in b.sheets():\n"
      "    print(s.name, s.nrows, s.ncols)\n"
      "s0, s1 = b.sheet_by_index(0), b.sheet_by_index(1)\n"
      "print(s0.cell_value(0, 0), s0.cell_value(0, 254), s1.cell_value(0, 0), s1.cell_value(0, 44))\n"
      "print(len(s0.cell_value(1, 0)), s0.merged_cells[:1])\n",
      {path});
  // The file is removed before any skip or failed assertion can leave the test.
  std::filesystem::remove(path);
  if (!r.available) GTEST_SKIP() << "python3-xlrd is not installed";
  // xlrd gives merges half-open, so (1, 2, 0, 10) is row 1, columns 0 to 9: the ten 12-wide
  // columns under the 120-wide memo. The overflow sheet takes the page's name with " (2)" added.
  ASSERT_EQ(r.status, 0) << r.output;
  // 300 columns: 255 on the first sheet, the other 45 on a second one.
  EXPECT_EQ(r.output, "Page 0 2 255\nPage 0 (2) 2 45\nc0 c254 c255 c299\n32767 [(1, 2, 0, 10)]\n");
}

TEST(XlsExportReaders, OneCellWorkbookWithPropertiesOpens) {
  PreparedPagesBuilder b;
  b.Page();
  b.Band<TfrxMasterData>(40, 20);
  Text(b, 0, 0, 100, 20, "Only cell");
  const Exported out = Export(b.Finish(), [](TfrxBIFFExport& f) {
    f.Title = "Quarterly sales";
    f.Author = "Zoë";
    f.Company = "Contoso";
  });
  const std::string path = Write("rs-xls-tiny.xls", out.file);
  // olefile lists the streams and reads the summary properties. The size check shows the one-cell
  // Workbook stream stays below the compound file's 4096-byte mini-stream cutoff.
  const auto r = rs::test::RunReaderScript(
      "olefile",
      "import sys, olefile, xlrd\n"
      "ole = olefile.OleFileIO(sys.argv[1])\n"
      "print(sorted('/'.join(e) for e in ole.listdir()), ole.get_size('Workbook') < 4096)\n"
      "m = ole.get_metadata()\n"
      "print(m.title, m.author.decode('cp1252'), m.last_saved_by, m.company, m.create_time, m.last_saved_time)\n"
      "s = xlrd.open_workbook(sys.argv[1], formatting_info=True).sheet_by_index(0)\n"
      "print(s.nrows, s.ncols, s.cell_value(0, 0))\n",
      {path});
  std::filesystem::remove(path);
  if (!r.available) GTEST_SKIP() << "python3-olefile is not installed";
  // The author is stored as cp1252 bytes, so the script decodes it, and last_saved_by shows the
  // same raw bytes. Both times equal kFixedTime.
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output,
            "['\\x05DocumentSummaryInformation', '\\x05SummaryInformation', 'Workbook'] True\n"
            "b'Quarterly sales' Zoë b'Zo\\xeb' b'Contoso' 2019-01-11 20:42:11 2019-01-11 20:42:11\n"
            "1 1 Only cell\n");
}

TEST(XlsExportReaders, PasswordWorkbookOpensOnlyWithItsPassword) {
  // Two listing pages of 40 rows, so sheet 1 holds the second page, whose title reads "Page title
  // 2".
  const Exported out = Export(Listing(2, 40), [](TfrxBIFFExport& f) { f.SetPassword("Sésame 2024"); });
  ASSERT_TRUE(out.errors.empty());
  const std::string path = Write("rs-xls-secret.xls", out.file);
  // xlrd alone must refuse the file, and msoffcrypto must reject a wrong key. With the right key,
  // row 41 of sheet 1 holds the last item, r = 39, so "Item 1.39" and 39 * 10 = 390.
  const auto r = rs::test::RunReaderScript(
      "msoffcrypto",
      "import io, sys, xlrd, msoffcrypto\n"
      "try:\n"
      "    xlrd.open_workbook(sys.argv[1])\n"
      "    print('opened without password')\n"
      "except xlrd.XLRDError as e:\n"
      "    print('refused:', e)\n"
      "for password in ('wrong', 'Sésame 2024'):\n"
      "    f = msoffcrypto.OfficeFile(open(sys.argv[1], 'rb'))\n"
      "    try:\n"
      "        f.load_key(password=password)\n"
      "    except Exception as e:\n"
      "        print(password, type(e).__name__)\n"
      "        continue\n"
      "    plain = io.BytesIO()\n"
      "    f.decrypt(plain)\n"
      "    b = xlrd.open_workbook(file_contents=plain.getvalue(), formatting_info=True)\n"
      "    s = b.sheet_by_index(1)\n"
      "    print(password, b.nsheets, s.cell_value(0, 0), s.cell_value(41, 0), s.cell_value(41, 1))\n",
      {path});
  std::filesystem::remove(path);
  if (!r.available) GTEST_SKIP() << "python3-msoffcrypto-tool is not installed";
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output,
            "refused: Workbook is encrypted\n"
            "wrong InvalidKeyError\n"
            "Sésame 2024 2 Page title 2 Item 1.39 390\n");
}

}  // namespace
}  // namespace rs::xls
