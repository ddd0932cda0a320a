/*
 * Checks how export output is set up from the global configuration. This covers which format a
 * request actually gets, the settings each format reads along with their defaults, file extensions
 * and MIME types, and how result files are named. Each test loads its own keys with
 * test::LoadConfig, and the fixture clears the global configuration afterwards so no case sees
 * another's settings. ChooseExportFormat takes filter availability as a predicate, so a case can
 * act as if a filter were missing from the build.
 */
#include "server/reports/output_format.h"

#include <gtest/gtest.h>

#include <ctime>
#include <set>

#include "platform/code_page.h"
#include "test_config.h"

namespace rs {
namespace {

class OutputFormatTest : public ::testing::Test {
 protected:
  // The configuration is process-wide, so it is emptied after every test in this fixture.
  void TearDown() override { GlobalConfig().Clear(); }
};

TEST_F(OutputFormatTest, FilterChoiceFallsBackToHtmlForFormatsThatAreOffOrMissing) {
  struct Case {
    TfrxServerFormat requested;
    std::map<std::string, std::string> config;
    // The `has` predicate is built from this set.
    std::set<TfrxServerFormat> filters;  // formats whose filter exists
    std::optional<TfrxServerFormat> expected;
  };
  // Turns on every format that has an "active" switch, so each case states only what it turns off.
  const std::map<std::string, std::string> all_on = {
      {"server.exports.pdf.active", "yes"}, {"server.exports.fp3.active", "yes"},
      {"server.exports.html.active", "yes"}, {"server.exports.jpg.active", "yes"}};
  // Returns a copy of all_on with the given keys overwritten; all_on itself is not changed.
  auto with = [&](std::map<std::string, std::string> changes) {
    auto c = all_on;
    for (auto& [k, v] : changes) c[k] = v;
    return c;
  };
  // When a format is unavailable the request falls back to sfHTMD. Examples: a PDF request with
  // pdf.active "no" gets sfHTMD, and with html.active also "no" it gets nothing. HTML requests are
  // not checked against the filter set (sfHTM with only sfFRP present still gives sfHTM) but do
  // follow html.active. An empty fp3.active counts as off.
  const Case cases[] = {
      {sfPDF, all_on, {sfPDF}, sfPDF},
      {sfPDF, with({{"server.exports.pdf.active", "no"}}), {sfPDF}, sfHTMD},
      {sfPDF, with({{"server.exports.pdf.active", "Yes"}}), {sfPDF}, sfHTMD},  // only "yes" is yes
      {sfPDF, all_on, {}, sfHTMD},                                              // no filter in this build
      {sfPDF, with({{"server.exports.pdf.active", "no"}, {"server.exports.html.active", "no"}}), {sfPDF},
       std::nullopt},
      {sfXLS, all_on, {sfXLS}, sfXLS},  // no active setting: always on
      {sfFRP, all_on, {sfFRP}, sfFRP},
      {sfFRP, with({{"server.exports.fp3.active", ""}}), {sfFRP}, sfHTMD},
      {sfJPG, all_on, {sfFRP}, sfHTMD},
      {sfHTM, all_on, {sfFRP}, sfHTM},
      {sfHTMD, all_on, {sfFRP}, sfHTMD},
      {sfHTM, with({{"server.exports.html.active", "no"}}), {sfHTM}, std::nullopt},
  };
  for (const Case& c : cases) {
    test::LoadConfig(c.config);
    // Only formats in the case's filter set report a filter.
    auto has = [&](TfrxServerFormat f) { return c.filters.count(f) > 0; };
    EXPECT_EQ(ChooseExportFormat(c.requested, GlobalConfig(), has), c.expected) << "format " << c.requested;
  }
}

// Empty values fall back to defaults: separator ";" and quality 80. JPG resolution defaults to 72.
// A singlefile of "no" means one file per page, which is why it reads as separate_files true.
TEST_F(OutputFormatTest, SettingsFollowTheirDefaultsAndStrictNumbers) {
  test::LoadConfig({{"server.exports.csv.separator", ""},
                    {"server.exports.jpg.quality", ""},
                    {"server.exports.jpg.singlefile", "no"},
                    {"server.exports.bmp.resolution", "150"},
                    {"server.exports.bmp.singlefile", "yes"},
                    {"server.exports.gif.monochrome", "yes"},
                    {"server.exports.xml.splittype", "rowscount"},
                    {"server.exports.xml.splitrowscount", "0"},
                    {"server.exports.pdf.outline", "yes"}});
  const TfrxConfig& config = GlobalConfig();
  EXPECT_EQ(ReadExportSettings(config, sfCSV, false).separator, ";");
  const TfrxExportSettings jpg = ReadExportSettings(config, sfJPG, false);
  EXPECT_EQ(jpg.jpeg_quality, 80);
  EXPECT_EQ(jpg.resolution, 72);
  EXPECT_TRUE(jpg.separate_files);
  const TfrxExportSettings bmp = ReadExportSettings(config, sfBMP, false);
  EXPECT_EQ(bmp.resolution, 150);
  EXPECT_FALSE(bmp.separate_files);
  // The GIF setting is ignored, so monochrome keeps its false default.
  EXPECT_FALSE(ReadExportSettings(config, sfGIF, false).monochrome);  // GIF has no monochrome setting
  // A row count of 0 turns "rowscount" splitting into no split at all.
  EXPECT_EQ(ReadExportSettings(config, sfXML, false).split, TfrxSplitType::ssNotSplit);
  EXPECT_TRUE(ReadExportSettings(config, sfPDF, false).embedded_fonts);
  // The outline needs both the setting and the third argument, which reports whether the report
  // itself has an outline.
  EXPECT_FALSE(ReadExportSettings(config, sfPDF, false).outline);  // the report must show its outline too
  EXPECT_TRUE(ReadExportSettings(config, sfPDF, true).outline);
}

// Each format parses only its own keys, so a bad value fails requests for that format alone.
TEST_F(OutputFormatTest, MalformedNumbersFailOnlyTheFormatThatReadsThem) {
  test::LoadConfig({{"server.exports.jpg.quality", "high"},
                    {"server.exports.xml.splittype", "pages"},
                    {"server.exports.xml.splitrowscount", "many"}});
  EXPECT_THROW(ReadExportSettings(GlobalConfig(), sfJPG, false), ConversionError);
  EXPECT_NO_THROW(ReadExportSettings(GlobalConfig(), sfBMP, false));
  const TfrxExportSettings xml = ReadExportSettings(GlobalConfig(), sfXML, false);
  // With splittype "pages" the malformed row count is never parsed.
  EXPECT_EQ(xml.split, TfrxSplitType::ssRPages);  // the row count is read for rowscount only
  test::LoadConfig({{"server.exports.xml.splittype", "rowscount"}, {"server.exports.xml.splitrowscount", "many"}});
  EXPECT_THROW(ReadExportSettings(GlobalConfig(), sfXML, false), ConversionError);
}

// CSV and TXT: UTF-8 unless the OEM code page is asked for or an ANSI code page is configured.
TEST_F(OutputFormatTest, TextFormatsChooseTheirEncoding) {
  // Each case gives the expected utf8 flag and the ANSI and OEM code pages; 0 means no code page.
  struct Case {
    const char* name;
    std::map<std::string, std::string> config;
    bool utf8;
    int ansi, oem;
  } cases[] = {
      {"nothing configured", {}, true, 0, 0},
      {"OEM code page", {{"server.exports.txt.oemcodepage", "yes"}}, false, 0, 0},
      {"OEM code page configured", {{"server.exports.txt.oemcodepage", "yes"}, {"server.locale.oemcodepage", "850"}},
       false, 0, 850},
      {"ANSI code page", {{"server.locale.ansicodepage", "1251"}}, false, 1251, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::LoadConfig(c.config);
    const TfrxExportSettings s = ReadExportSettings(GlobalConfig(), sfTXT, false);
    EXPECT_EQ(s.utf8, c.utf8);
    EXPECT_EQ(s.ansi_code_page, c.ansi);
    EXPECT_EQ(s.oem_code_page, c.oem);
  }
  test::LoadConfig({{"server.exports.txt.frames", "yes"}, {"server.exports.txt.emptylines", "yes"},
                    {"server.exports.txt.pagebreaks", "yes"}});
  const TfrxExportSettings txt = ReadExportSettings(GlobalConfig(), sfTXT, false);
  EXPECT_TRUE(txt.frames && txt.empty_lines && txt.page_breaks);
  // A non-number throws ConversionError. A number that names no known code page throws
  // CodePageError instead.
  test::LoadConfig({{"server.locale.ansicodepage", "utf"}});
  EXPECT_THROW(ReadExportSettings(GlobalConfig(), sfCSV, false), ConversionError);
  test::LoadConfig({{"server.locale.ansicodepage", "4242"}});
  EXPECT_THROW(ReadExportSettings(GlobalConfig(), sfCSV, false), CodePageError);
  EXPECT_NO_THROW(ReadExportSettings(GlobalConfig(), sfPDF, false));  // only the text formats read it
}

// Browsers cannot show metafiles: only an explicit emf or wmf gives them.
TEST_F(OutputFormatTest, HtmlPictureFormatGivesPngUnlessAKnownFormatIsNamed) {
  // Matching is exact and case-sensitive: "jpg" and "GIF" are not accepted and fall back to png.
  const std::pair<const char*, const char*> cases[] = {
      {"png", "png"}, {"bmp", "bmp"}, {"jpeg", "jpeg"}, {"gif", "gif"}, {"emf", "emf"}, {"wmf", "wmf"},
      {"jpg", "png"}, {"", "png"},    {"GIF", "png"},   {"tiff", "png"}};
  for (const auto& [value, format] : cases) {
    SCOPED_TRACE(value);
    test::LoadConfig({{"server.exports.html.picsformat", value}, {"server.exports.html.urltarget", "_blank"},
                      {"server.exports.html.fixedwidth", "no"}, {"server.exports.html.pictures", "yes"}});
    // HTM and HTMD read the same html keys.
    for (TfrxServerFormat f : {sfHTM, sfHTMD}) {
      const TfrxExportSettings s = ReadExportSettings(GlobalConfig(), f, false);
      EXPECT_EQ(s.picture_format, format);
      EXPECT_EQ(s.url_target, "_blank");
      EXPECT_FALSE(s.fixed_width);
      EXPECT_TRUE(s.export_pictures);
    }
  }
}

// A configured extension or MIME type replaces the built-in one for most formats. FRP keeps its
// own type even though fp3.mimetype is set.
TEST_F(OutputFormatTest, ExtensionsAndContentTypes) {
  test::LoadConfig({{"server.exports.xml.extension", "xls"},
                    {"server.exports.fp3.mimetype", "text/nonsense"},
                    {"server.exports.pdf.mimetype", "application/pdf"}});
  const TfrxConfig& config = GlobalConfig();
  EXPECT_EQ(FormatExtension(config, sfXML), "xls");
  EXPECT_EQ(FormatExtension(config, sfTIFF), "tif");
  EXPECT_EQ(FormatExtension(config, sfFRP), "fp3");
  EXPECT_EQ(FormatMime(config, sfFRP), "application/vivoredevo");
  EXPECT_EQ(FormatMime(config, sfXLS), "application/vnd.ms-excel");
  EXPECT_EQ(FormatMime(config, sfPDF), "application/pdf");
  // No type configured and none built in for RTF gives an empty string.
  EXPECT_EQ(FormatMime(config, sfRTF), "");  // absent: the answer goes by the extension
}

TEST(ResultNames, BaseStampAndPage) {
  struct Case {
    const char* report;
    const char* base;
  };
  // ResultBase drops the folder part at either slash and strips every trailing ".fr3" ("x.fr3.fr3"
  // gives "x"). It then turns spaces and dots into underscores. The ".FR3" in upper case is not
  // stripped.
  const Case cases[] = {
      {"Monthly report.2021.fr3", "Monthly_report_2021"},
      {"Sales\\2020\\a b.fr3", "a_b"},
      {"sales/q1.fr3", "q1"},
      {"x.fr3.fr3", "x"},
      {"UPPER.FR3", "UPPER_FR3"},  // case-sensitive removal
      {"noext", "noext"},
  };
  for (const Case& c : cases) EXPECT_EQ(ResultBase(c.report), c.base) << c.report;

  // mktime reads the fields as local time, and tm_isdst -1 lets it decide daylight saving time.
  // The stamp therefore renders the same wall-clock time: tm_mon 11 is December.
  std::tm t{};
  t.tm_year = 2021 - 1900;
  t.tm_mon = 11;
  t.tm_mday = 9;
  t.tm_hour = 15;
  t.tm_min = 7;
  t.tm_sec = 59;
  t.tm_isdst = -1;
  const std::string stamp = ResultStamp(std::chrono::system_clock::from_time_t(std::mktime(&t)));
  // Year, month, day, hour and minute only: the 59 seconds are dropped, not rounded up.
  EXPECT_EQ(stamp, "202112091507");
  EXPECT_EQ(ResultPageName("Monthly_report_2021", stamp, "pdf"), "\\Monthly_report_2021_202112091507.pdf");
  // With separate files the page number ".1" goes before the extension; a single file has no
  // number.
  EXPECT_EQ(ImageResultPage("r", stamp, "jpg", true), "\\r_202112091507.1.jpg");
  EXPECT_EQ(ImageResultPage("r", stamp, "jpg", false), "\\r_202112091507.jpg");
}

}  // namespace
}  // namespace rs
