/*
 * Reads text-export settings from a SettingsMap and checks the resulting fields: the encoding that
 * CSV and plain text share, the text export's yes/no switches, and the CSV separator. Each case
 * builds a map from key/value pairs and calls ReadTextEncoding, ReadTxtSettings or ReadCsvSettings
 * on it.
 */
#include "exports/txt/text_encoding.h"

#include <gtest/gtest.h>

#include "../settings_map.h"
#include "exports/csv/csv_format.h"
#include "exports/txt/txt_format.h"
#include "platform/code_page.h"

namespace rs::engine {
namespace {

// CSV and text: UTF-8 unless the OEM code page is asked for or an ANSI code page is configured.
TEST(TextEncodingTest, TextFormatsChooseTheirEncoding) {
  // utf8, ansi and oem are the expected fields. A code page of 0 means none was read, as in the
  // OEM case that has no locale.oemcodepage key.
  struct Case {
    const char* name;
    std::map<std::string, std::string> settings;
    bool utf8;
    int ansi, oem;
  } cases[] = {
      {"nothing configured", {}, true, 0, 0},
      {"OEM code page", {{"oemcodepage", "yes"}}, false, 0, 0},
      {"OEM code page configured", {{"oemcodepage", "yes"}, {"locale.oemcodepage", "850"}}, false, 0, 850},
      {"ANSI code page", {{"locale.ansicodepage", "1251"}}, false, 1251, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TextEncoding e = ReadTextEncoding(SettingsMap(c.settings));
    EXPECT_EQ(e.utf8, c.utf8);
    EXPECT_EQ(e.ansi_code_page, c.ansi);
    EXPECT_EQ(e.oem_code_page, c.oem);
  }
  // ReadTextEncoding does not fall back to UTF-8 for an ANSI code page number such as 4242; it
  // throws CodePageError.
  EXPECT_THROW(ReadTextEncoding(SettingsMap(SettingsValues{{"locale.ansicodepage", "4242"}})), CodePageError);
  const TxtSettings txt = ReadTxtSettings(SettingsMap(SettingsValues{{"frames", "yes"}, {"emptylines", "yes"}, {"pagebreaks", "yes"}}));
  EXPECT_TRUE(txt.frames && txt.empty_lines && txt.page_breaks);
  EXPECT_EQ(ReadCsvSettings(SettingsMap(SettingsValues{{"separator", ""}})).separator, ";") << "an empty separator means \";\"";
  EXPECT_EQ(ReadCsvSettings(SettingsMap(SettingsValues{{"separator", ","}})).separator, ",");
}

}  // namespace
}  // namespace rs::engine
