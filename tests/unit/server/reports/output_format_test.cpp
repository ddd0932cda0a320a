#include "server/reports/output_format.h"

#include <gtest/gtest.h>

#include <ctime>
#include <set>
#include <tuple>

#include "exports/html/html_format.h"
#include "exports/html5/html5_format.h"
#include "exports/image/image_format.h"
#include "server/core/config.h"
#include "server/core/server_format.h"
#include "test_config.h"

namespace rs {
namespace {

class OutputFormatTest : public ::testing::Test {
 protected:
  void TearDown() override { GlobalConfig().Clear(); }
};

// A table in which only the formats named have a writer (one that writes nothing).
engine::OutputFormats TableWithWriters(const std::set<TfrxServerFormat>& built) {
  std::vector<engine::OutputFormat> rows = engine::OutputFormats::BuiltIn().Rows();
  for (engine::OutputFormat& row : rows) {
    row.writer = {};
    if (row.code && built.count(*row.code))
      row.writer = engine::MakeWriter([](const engine::FormatSettingsSource&) { return 0; },
                                      [](const engine::ExportJob&, int) { return engine::ExportResult(); });
  }
  return engine::OutputFormats(std::move(rows));
}

TEST_F(OutputFormatTest, WriterChoiceFallsBackToHtmlForFormatsThatAreOffOrMissing) {
  struct Case {
    TfrxServerFormat requested;
    std::map<std::string, std::string> config;
    std::set<TfrxServerFormat> writers;  // formats whose writer exists
    std::optional<TfrxServerFormat> expected;
  };
  const std::map<std::string, std::string> all_on = {
      {"server.exports.pdf.active", "yes"}, {"server.exports.fp3.active", "yes"},
      {"server.exports.html.active", "yes"}, {"server.exports.jpg.active", "yes"}};
  auto with = [&](std::map<std::string, std::string> changes) {
    auto c = all_on;
    for (auto& [k, v] : changes) c[k] = v;
    return c;
  };
  const Case cases[] = {
      {sfPDF, all_on, {sfPDF}, sfPDF},
      {sfPDF, with({{"server.exports.pdf.active", "no"}}), {sfPDF}, sfHTMD},
      {sfPDF, with({{"server.exports.pdf.active", "Yes"}}), {sfPDF}, sfHTMD},  // only "yes" is yes
      {sfPDF, all_on, {}, sfHTMD},                                              // no writer in this build
      {sfPDF, with({{"server.exports.pdf.active", "no"}, {"server.exports.html.active", "no"}}), {sfPDF},
       std::nullopt},
      {sfXLS, all_on, {sfXLS}, sfXLS},  // no active setting: always on
      {sfFRP, all_on, {sfFRP}, sfFRP},
      {sfFRP, with({{"server.exports.fp3.active", ""}}), {sfFRP}, sfHTMD},
      {sfJPG, all_on, {sfFRP}, sfHTMD},
      {sfHTM, all_on, {sfFRP}, sfHTM},  // the fallback is named even without its writer
      {sfHTMD, all_on, {sfFRP}, sfHTMD},
      {sfHTM, with({{"server.exports.html.active", "no"}}), {sfHTM}, std::nullopt},
  };
  for (const Case& c : cases) {
    test::LoadConfig(c.config);
    const engine::OutputFormats table = TableWithWriters(c.writers);
    const engine::OutputFormat* chosen = ChooseExportFormat(c.requested, GlobalConfig(), table);
    EXPECT_EQ(chosen ? chosen->code : std::nullopt, c.expected) << "format " << c.requested;
  }
}

TEST(FormatTable, RequestNamesAndCodesAreOneRowEach) {
  const engine::OutputFormats& table = engine::OutputFormats::BuiltIn();
  std::set<std::string> names;
  std::set<TfrxServerFormat> codes;
  for (const engine::OutputFormat& row : table.Rows()) {
    EXPECT_TRUE(names.insert(row.name).second) << row.name;
    if (!row.code) continue;
    EXPECT_TRUE(codes.insert(*row.code).second) << row.name;
    for (const std::string& name : row.request_names) EXPECT_EQ(table.ByRequestName(name), &row) << name;
  }
  EXPECT_EQ(codes.size(), 15u);  // every code a request can name has its row
  EXPECT_EQ(FormatFromParam("PDF"), sfPDF);
  EXPECT_EQ(FormatFromParam("Tif"), sfTIFF);
  EXPECT_EQ(FormatFromParam("fp3"), sfFRP);
  EXPECT_EQ(FormatFromParam("jpeg"), sfHTMD);  // not a name of the JPEG format
  EXPECT_EQ(FormatFromParam("png"), sfHTMD);   // a picture format the server does not offer
  // The command line takes the formats that have a writer, by their names only.
  EXPECT_NE(table.ByName("TIFF"), nullptr);
  EXPECT_EQ(table.ByName("tif"), nullptr);
  EXPECT_EQ(table.ByName("htm"), nullptr);
}

TEST_F(OutputFormatTest, PictureSettingsFollowTheirDefaultsAndStrictNumbers) {
  test::LoadConfig({{"server.exports.jpg.quality", ""},
                    {"server.exports.jpg.singlefile", "no"},
                    {"server.exports.bmp.resolution", "150"},
                    {"server.exports.bmp.singlefile", "yes"},
                    {"server.exports.gif.monochrome", "yes"}});
  const TfrxConfig& config = GlobalConfig();
  using engine::ImageFormat;
  const engine::ImageSettings jpg = engine::ReadImageSettings(ConfigFormatSettings(config, "jpg"), ImageFormat::kJpeg);
  EXPECT_EQ(jpg.jpeg_quality, 80);
  EXPECT_EQ(jpg.resolution, 72);
  EXPECT_TRUE(jpg.separate_files);
  const engine::ImageSettings bmp = engine::ReadImageSettings(ConfigFormatSettings(config, "bmp"), ImageFormat::kBmp);
  EXPECT_EQ(bmp.resolution, 150);
  EXPECT_FALSE(bmp.separate_files);
  // GIF has no monochrome setting.
  EXPECT_FALSE(engine::ReadImageSettings(ConfigFormatSettings(config, "gif"), ImageFormat::kGif).monochrome);
}

TEST_F(OutputFormatTest, MalformedNumbersFailOnlyTheFormatThatReadsThem) {
  test::LoadConfig({{"server.exports.jpg.quality", "high"}, {"server.exports.bmp.resolution", "99999999999"}});
  const engine::OutputFormats& table = engine::OutputFormats::BuiltIn();
  for (TfrxServerFormat f : {sfJPG, sfBMP}) {
    const engine::OutputFormat& row = *table.ByCode(f);
    const ConfigFormatSettings settings(GlobalConfig(), row.section);
    EXPECT_THROW(row.writer.configure(&settings), ConversionError) << row.name;
  }
  const ConfigFormatSettings gif(GlobalConfig(), "gif");
  EXPECT_NO_THROW(table.ByCode(sfGIF)->writer.configure(&gif));
  try {
    ConfigFormatSettings(GlobalConfig(), "jpg").Number("quality", 80);
    ADD_FAILURE() << "a quality that is no number was read";
  } catch (const ConversionError& e) {
    EXPECT_EQ(e.key(), "server.exports.jpg.quality");  // the message names the whole key
  }
}

// Browsers cannot show metafiles: only an explicit emf or wmf gives them.
TEST_F(OutputFormatTest, HtmlPictureFormatGivesPngUnlessAKnownFormatIsNamed) {
  using T = engine::TfrxHTMLPictureType;
  using P = engine::TfrxPictureFormat;
  const std::tuple<const char*, T, P> cases[] = {
      {"png", T::gpPNG, P::pfPNG}, {"bmp", T::gpBMP, P::pfBMP},  {"jpeg", T::gpJPG, P::pfJPG},
      {"gif", T::gpGIF, P::pfPNG}, {"emf", T::gpEMF, P::pfEMF},  {"wmf", T::gpWMF, P::pfEMF},
      {"jpg", T::gpPNG, P::pfPNG}, {"", T::gpPNG, P::pfPNG},     {"GIF", T::gpPNG, P::pfPNG},
      {"tiff", T::gpPNG, P::pfPNG}};
  for (const auto& [value, table_type, layered_format] : cases) {
    SCOPED_TRACE(value);
    test::LoadConfig({{"server.exports.html.picsformat", value}, {"server.exports.html.urltarget", "_blank"},
                      {"server.exports.html.fixedwidth", "no"}, {"server.exports.html.pictures", "yes"}});
    const ConfigFormatSettings settings(GlobalConfig(), "html");
    const engine::HtmlTableSettings s = engine::ReadHtmlTableSettings(settings);
    EXPECT_EQ(s.picture_type, table_type);
    EXPECT_EQ(s.url_target, "_blank");
    EXPECT_FALSE(s.fixed_width);
    EXPECT_TRUE(s.export_pictures);
    EXPECT_EQ(engine::ReadHtml5Settings(settings).picture_format, layered_format);
  }
}

TEST_F(OutputFormatTest, ExtensionsAndContentTypes) {
  test::LoadConfig({{"server.exports.xml.extension", "xls"},
                    {"server.exports.fp3.mimetype", "text/nonsense"},
                    {"server.exports.pdf.mimetype", "application/pdf"}});
  const TfrxConfig& config = GlobalConfig();
  const engine::OutputFormats& table = engine::OutputFormats::BuiltIn();
  EXPECT_EQ(FormatExtension(config, *table.ByCode(sfXML)), "xls");
  EXPECT_EQ(FormatExtension(config, *table.ByCode(sfTIFF)), "tif");
  EXPECT_EQ(FormatExtension(config, *table.ByCode(sfFRP)), "fp3");
  EXPECT_EQ(FormatMime(config, *table.ByCode(sfFRP)), "application/vivoredevo");
  EXPECT_EQ(FormatMime(config, *table.ByCode(sfXLS)), "application/vnd.ms-excel");
  EXPECT_EQ(FormatMime(config, *table.ByCode(sfPDF)), "application/pdf");
  EXPECT_EQ(FormatMime(config, *table.ByCode(sfRTF)), "");  // absent: the answer goes by the extension
}

TEST(ResultNames, BaseStampAndPage) {
  struct Case {
    const char* report;
    const char* base;
  };
  const Case cases[] = {
      {"Monthly report.2021.fr3", "Monthly_report_2021"},
      {"Sales\\2020\\a b.fr3", "a_b"},
      {"sales/q1.fr3", "q1"},
      {"x.fr3.fr3", "x"},
      {"UPPER.FR3", "UPPER_FR3"},  // case-sensitive removal
      {"noext", "noext"},
  };
  for (const Case& c : cases) EXPECT_EQ(ResultBase(c.report), c.base) << c.report;

  std::tm t{};
  t.tm_year = 2021 - 1900;
  t.tm_mon = 11;
  t.tm_mday = 9;
  t.tm_hour = 15;
  t.tm_min = 7;
  t.tm_sec = 59;
  t.tm_isdst = -1;
  const std::string stamp = ResultStamp(std::chrono::system_clock::from_time_t(std::mktime(&t)));
  EXPECT_EQ(stamp, "202112091507");
  EXPECT_EQ(ResultPageName("Monthly_report_2021", stamp, "pdf"), "\\Monthly_report_2021_202112091507.pdf");
}

}  // namespace
}  // namespace rs
