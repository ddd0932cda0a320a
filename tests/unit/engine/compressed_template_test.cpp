// Templates stored gzip-compressed load like plain ones, whatever their name; damaged or
// endlessly inflating data is an error, not a crash or an exhausted server.
#include <gtest/gtest.h>

#include "engine/model/report.h"
#include "engine/report_error.h"
#include "engine/template/compressed_template.h"
#include "platform/bytes/deflate_stage.h"

namespace rs::engine {
namespace {

const std::string kTemplate =
    R"(<?xml version="1.0" encoding="utf-8"?><TfrxReport ReportOptions.Name="Zipped"><TfrxReportPage Name="P">)"
    R"(<TfrxReportTitle Name="T" Height="20"><TfrxMemoView Name="M" Width="90" Height="20" Text="gzip ✓"/></TfrxReportTitle>)"
    R"(</TfrxReportPage></TfrxReport>)";

std::string Gzip(const std::string& text) { return Deflate(text, DeflateOptions::Gzip("report.fr3", 9)); }

TEST(CompressedTemplateTest, AGzipTemplateLoadsLikeThePlainOne) {
  TfrxReport plain, packed;
  plain.LoadFromString(kTemplate, "plain.fr3");
  packed.LoadFromString(Gzip(kTemplate), "packed.fr3");
  EXPECT_EQ(packed.SaveToString(), plain.SaveToString());
  EXPECT_EQ(packed.ReportOptions.Name, "Zipped");
  // Several members one after the other make one text (as gzip reads them).
  TfrxReport members;
  members.LoadFromString(Gzip(kTemplate.substr(0, 100)) + Gzip(kTemplate.substr(100)), "members.fr3");
  EXPECT_EQ(members.SaveToString(), plain.SaveToString());
  // Plain text passes through untouched.
  EXPECT_EQ(TemplateText(kTemplate, "x"), kTemplate);
}

TEST(CompressedTemplateTest, DamagedOrUnboundedDataIsAnErrorNamingTheFile) {
  const std::string packed = Gzip(kTemplate);
  std::string flipped = packed;
  flipped[packed.size() / 2] ^= 0x55;
  std::string bad_crc = packed;
  bad_crc[packed.size() - 6] ^= 1;
  struct Case {
    std::string name, bytes, message;
    size_t limit;
  };
  const Case cases[] = {
      {"cut", packed.substr(0, packed.size() - 10), "is cut short", kMaxInflatedTemplate},
      {"flipped", flipped, "is damaged", kMaxInflatedTemplate},
      {"crc", bad_crc, "is damaged", kMaxInflatedTemplate},
      {"signature only", "\x1f\x8b", "is cut short", kMaxInflatedTemplate},
      {"trailing", packed + "junk", "has data after its end", kMaxInflatedTemplate},
      // A kilobyte that inflates to a megabyte: refused at the limit before it is all in memory.
      {"bomb", Gzip(std::string(1 << 20, ' ')), "inflates past", 64 << 10},
  };
  for (const Case& c : cases) {
    try {
      TemplateText(c.bytes, c.name + ".fr3", c.limit);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const ReportError& e) {
      const std::string what = e.what();
      EXPECT_EQ(what.rfind(c.name + ".fr3: ", 0), 0u) << what;
      EXPECT_NE(what.find(c.message), std::string::npos) << c.name << ": " << what;
    }
  }
  TfrxReport report;
  EXPECT_THROW(report.LoadFromString(flipped, "flipped.fr3"), ReportError);
}

}  // namespace
}  // namespace rs::engine
