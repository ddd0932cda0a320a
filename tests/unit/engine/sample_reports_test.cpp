/*
 * Renders each shipped sample template against the demo SQLite database, then checks the prepared
 * pages and the FP3 bytes written for them. SetUp registers that database under the name "demo" in
 * the process-wide registry, and the renders rely on it. AllTexts flattens one prepared page into
 * its memo texts so that one substring search can find a memo or a run of memos. WholeXmlFp3
 * builds by hand the FP3 bytes of a file compressed all at once, so the streamed writer can be
 * compared with it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include <zlib.h>

#include "engine/model/memo_view.h"
#include "engine/model/report.h"
#include "engine/prepared/fp3.h"
#include "engine/prepared/prepared_pages.h"
#include "engine/render.h"
#include "platform/database_registry.h"

namespace rs::engine {
namespace {

// The shipped samples, prepared against the demo database the build makes from site/data/demo.sql.
class SampleReportsTest : public ::testing::Test {
 protected:
  // RS_SOURCE_DIR must be set, as ctest does; without it, or without the built demo.sqlite, every
  // test here stops in SetUp. The registry is the global one, and Register is called again with
  // the same name before every test.
  void SetUp() override {
    const char* root = std::getenv("RS_SOURCE_DIR");
    ASSERT_NE(root, nullptr) << "run through ctest";
    root_ = root;
    ASSERT_TRUE(std::filesystem::exists(root_ / "site/data/demo.sqlite"));
    db::ConnectionRegistry::Global().Register("demo", {"sqlite3", (root_ / "site/data/demo.sqlite").string()});
  }

  // Keeps memos only, each followed by "|", in the order ForEachDescendant visits them: memos "A"
  // and "B" give "A|B|", and a page without memos gives an empty string.
  std::string AllTexts(const TfrxPreparedPages& pages, size_t index) {
    std::string all;
    auto page = pages.GetPage(index);
    ForEachDescendant(*page, [&](const TfrxComponent& c) {
      if (auto* memo = dynamic_cast<const TfrxMemoView*>(&c)) all += memo->Text + "|";
    });
    return all;
  }

  std::filesystem::path root_;
};

// Each sample is rendered, read back, and must reach its minimum page count and show its text on
// page one. The pages are then copied one by one into a new TfrxPreparedPages with the same
// Outline and Anchors, and saving that copy must give exactly the bytes of the loaded pages' save.
TEST_F(SampleReportsTest, EverySamplePreparesAndSavesAnFp3) {
  struct Sample {
    const char* file;
    size_t min_pages;
    const char* first_page_text;
  } samples[] = {
      {"customers.fr3", 1, "台北美食貿易有限公司"},
      {"sales_by_category.fr3", 2, "Subtotal: "},
      {"invoices.fr3", 30, "Invoice 1|"},
      {"orders_by_date.fr3", 1, "Beverages orders|2023-01-01 to 2023-03-31, shipped only|"},
      {"all_order_lines.fr3", 80, "Page 1 of "},
      {"customer_revenue.fr3", 1, "1.|"},
      {"sales_charts.fr3", 1, "Sales charts"},
  };
  // One temporary file, named with the process id so concurrent runs do not share it, is
  // overwritten by every sample and removed after the loop.
  const auto out = std::filesystem::temp_directory_path() / ("sample_" + std::to_string(getpid()) + ".fp3");
  for (const Sample& s : samples) {
    SCOPED_TRACE(s.file);
    RenderRequest request;
    request.template_path = (root_ / "site/reports" / s.file).string();
    request.output_path = out.string();
    const ExportResult result = RenderToFp3(request);
    ASSERT_TRUE(result.ok()) << result.FirstError();
    EXPECT_GE(result.page_count, s.min_pages);
    TfrxPreparedPages pages;
    pages.LoadFromFile(out.string());
    // The file must hold exactly the page count the render reported, not merely at least
    // min_pages.
    ASSERT_EQ(pages.Count(), result.page_count);
    EXPECT_NE(AllTexts(pages, 0).find(s.first_page_text), std::string::npos) << AllTexts(pages, 0).substr(0, 400);
    // The engine writes pages while printing them; they must be what the serializer writes.
    TfrxPreparedPages rewritten;
    for (size_t i = 0; i < pages.Count(); ++i) rewritten.AddPage(*pages.GetPage(i));
    rewritten.Outline = pages.Outline;
    rewritten.Anchors = pages.Anchors;
    EXPECT_EQ(rewritten.SaveToStream(), pages.SaveToStream());
  }
  std::filesystem::remove(out);
}

// FP3 as it was written before the pages were streamed: the whole XML, compressed at once.
std::string WholeXmlFp3(const std::string& xml) {
  // The header is the 8 magic bytes, a 4-byte version, 4 zero bytes, the 8-byte length of the
  // uncompressed XML and its 4-byte CRC-32, and the zlib stream follows. put writes little-endian,
  // so put(0x0102, 4) appends 02 01 00 00.
  std::string out("RSFP3\r\n\x1a", 8);
  auto put = [&](uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  put(kFp3Version, 4);
  put(0, 4);
  put(xml.size(), 8);
  // crc32(0, Z_NULL, 0) gives zlib's starting value, and the CRC is then taken over the XML bytes.
  put(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(xml.data()), static_cast<uInt>(xml.size())), 4);
  // compressBound is the worst-case size; compress2 lowers bound to the bytes it wrote, and the
  // resize drops the rest.
  uLongf bound = compressBound(static_cast<uLong>(xml.size()));
  std::string packed(bound, '\0');
  EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(packed.data()), &bound, reinterpret_cast<const Bytef*>(xml.data()),
                      static_cast<uLong>(xml.size()), kFp3DeflateLevel),
            Z_OK);
  packed.resize(bound);
  return out + packed;
}

// Each sample is prepared twice, with pages kept in memory and with the file cache, and MaxMemSize
// is set to 1. Either way, the streamed save must equal the whole-XML layout built from its own
// decoded XML. That XML must hold one page element per prepared page between a single root start
// and end.
TEST_F(SampleReportsTest, StreamedFp3HasTheBytesOfTheWholeXmlPath) {
  for (const char* file : {"customers.fr3", "sales_by_category.fr3", "invoices.fr3", "orders_by_date.fr3",
                           "all_order_lines.fr3", "customer_revenue.fr3", "sales_charts.fr3"}) {
    SCOPED_TRACE(file);
    for (const bool file_cache : {false, true}) {
      TfrxReport report;
      report.LoadFromFile((root_ / "site/reports" / file).string());
      report.EngineOptions.SilentMode = true;
      report.EngineOptions.UseFileCache = file_cache;  // pages beyond 1 MB come from the file
      report.EngineOptions.MaxMemSize = 1;
      ASSERT_TRUE(report.PrepareReport()) << report.ErrorsText();
      const TfrxPreparedPages& pages = report.PreparedPages();
      const std::string streamed = pages.SaveToStream();
      const std::string xml = DecodeFp3(streamed);
      EXPECT_EQ(streamed, WholeXmlFp3(xml));
      // The XML is the root's head, every page, and the root's end.
      size_t page_elements = 0;
      for (size_t at = xml.find("<TfrxReportPage"); at != std::string::npos; at = xml.find("<TfrxReportPage", at + 1))
        ++page_elements;
      EXPECT_EQ(page_elements, pages.Count());
      // Both "<PreparedReport V" and "</PreparedReport>" are 17 characters long.
      EXPECT_EQ(xml.compare(0, 17, "<PreparedReport V"), 0);
      EXPECT_EQ(xml.substr(xml.size() - 17), "</PreparedReport>");
      // find gives the first occurrence, so this also shows that no page holds the closing root
      // tag earlier.
      EXPECT_EQ(xml.find("</PreparedReport>"), xml.size() - 17);
    }
  }
}

TEST_F(SampleReportsTest, Fp3WrittenBeforeStreamingIsWrittenAgainWithTheSameXml) {
  // A file of the customers sample from the whole-XML writer at deflate level 6 (the FP3 fuzz
  // seed; its first byte is the fuzzer's switch): read back and saved again, it holds the same
  // XML byte for byte, compressed as the writer compresses now.
  std::ifstream in(root_ / "tests/fuzz/corpus/fp3/customers_file", std::ios::binary);
  const std::string seed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(seed.size(), 1u);
  // Dropping the switch byte leaves the FP3 bytes themselves. The size check above also stops the
  // test on a missing seed file, which reads as empty.
  const std::string old_bytes = seed.substr(1);
  TfrxPreparedPages pages;
  pages.LoadFromStream(old_bytes);
  const std::string saved = pages.SaveToStream();
  EXPECT_EQ(DecodeFp3(saved), DecodeFp3(old_bytes));
  EXPECT_EQ(saved, EncodeFp3(DecodeFp3(old_bytes)));
}

// "Page n of n" on the last page requires the total page count to be known while pages print. The
// same page must also carry the summary line.
TEST_F(SampleReportsTest, LongReportNumbersPagesOfTheTotal) {
  TfrxReport report;
  report.LoadFromFile((root_ / "site/reports/all_order_lines.fr3").string());
  report.EngineOptions.SilentMode = true;
  ASSERT_TRUE(report.PrepareReport()) << report.ErrorsText();
  const size_t n = report.PreparedPages().Count();
  const std::string last = AllTexts(report.PreparedPages(), n - 1);
  EXPECT_NE(last.find("Page " + std::to_string(n) + " of " + std::to_string(n)), std::string::npos);
  EXPECT_NE(last.find("4346 lines, total "), std::string::npos) << last.substr(last.size() > 300 ? last.size() - 300 : 0);
}

// A template path that does not exist must fail with an error naming the file. A real template
// with an unregistered connection name must fail with an error naming that connection.
TEST_F(SampleReportsTest, RenderReportsWhatFailed) {
  RenderRequest request;
  request.template_path = (root_ / "site/reports/missing.fr3").string();
  request.output_path = "/nonexistent/out.fp3";
  ExportResult result = RenderToFp3(request);
  EXPECT_FALSE(result.ok());
  EXPECT_NE(result.FirstError().find("missing.fr3"), std::string::npos);

  request.template_path = (root_ / "site/reports/customers.fr3").string();
  request.connection_name = "no such connection";
  result = RenderToFp3(request);
  EXPECT_FALSE(result.ok());
  EXPECT_NE(result.FirstError().find("no such connection"), std::string::npos);
}

// Query A names "sales" and B names none, and request.database must answer both; 46 and 40 are the
// counts of customers and products in the demo data. Afterwards the global registry holds neither
// "sales" nor "default".
TEST_F(SampleReportsTest, RenderWithADatabaseServesEveryConnectionNameTheTemplateUses) {
  // The report names no connection; its two queries name their own, neither registered anywhere.
  const auto dir = std::filesystem::temp_directory_path() / ("render_db_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string xml = R"(<TfrxReport>
  <TfrxQuery Name="A" ConnectionName="sales" SQL="SELECT COUNT(*) AS n FROM customers"/>
  <TfrxQuery Name="B" SQL="SELECT COUNT(*) AS n FROM products"/>
  <TfrxReportPage Name="P">
    <TfrxReportTitle Name="T" Height="20">
      <TfrxMemoView Name="M" Width="300" Height="20" Text="[A.&quot;n&quot;]/[B.&quot;n&quot;]"/>
    </TfrxReportTitle>
  </TfrxReportPage>
</TfrxReport>)";
  TfrxReport source;
  source.LoadFromString(xml);
  // RenderRequest takes a template path, so the XML is first loaded and saved to a file.
  source.SaveToFile((dir / "two.fr3").string());

  RenderRequest request;
  request.template_path = (dir / "two.fr3").string();
  request.output_path = (dir / "two.fp3").string();
  request.connection_name = "ignored when a database is given";
  request.database = db::ConnectionSettings{"sqlite3", (root_ / "site/data/demo.sqlite").string()};
  const ExportResult result = RenderToFp3(request);
  ASSERT_TRUE(result.ok()) << result.FirstError();
  TfrxPreparedPages pages;
  pages.LoadFromFile(request.output_path);
  EXPECT_EQ(AllTexts(pages, 0), "46/40|");
  EXPECT_FALSE(db::ConnectionRegistry::Global().Contains("sales"));
  EXPECT_FALSE(db::ConnectionRegistry::Global().Contains("default"));
  std::filesystem::remove_all(dir);
}

// Each language quotes by doubling its own quote character inside the quotes.
TEST(QuoteForScriptTest, QuotesInTheScriptLanguagesStyle) {
  EXPECT_EQ(QuoteForScript("it's", "PascalScript"), "'it''s'");
  EXPECT_EQ(QuoteForScript("say \"hi\"", "C++Script"), "\"say \"\"hi\"\"\"");
}

}  // namespace
}  // namespace rs::engine
