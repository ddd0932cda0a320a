/*
 * Checks how a print job's choices become CUPS option name/value pairs, and which page-range texts
 * pass on to the print service. Each table runs in a loop, and the case label or input is streamed
 * into the failure message, so a failing row names itself.
 */
#include "platform/print/print_job_options.h"

#include <gtest/gtest.h>

namespace rs {
namespace {

// Lists are compared in order: page-ranges, copies, collate, then outputorder. An empty page range
// adds no page-ranges entry, forward order adds no outputorder, and the title adds nothing.
TEST(CupsJobOptions, MapsEachChoiceToItsAttribute) {
  struct Case {
    const char* name;
    PrintJobOptions options;
    JobOptionList expected;
  };
  const Case cases[] = {
      {"defaults: every page, one collated copy", {}, {{"copies", "1"}, {"collate", "true"}}},
      {"pages, copies, uncollated, reversed",
       {.title = "t", .page_ranges = "1,3,5-7", .copies = 12, .collate = false, .reverse = true},
       {{"page-ranges", "1,3,5-7"}, {"copies", "12"}, {"collate", "false"}, {"outputorder", "reverse"}}},
      {"forward order has no outputorder", {.page_ranges = "2", .copies = 2, .collate = true, .reverse = false},
       {{"page-ranges", "2"}, {"copies", "2"}, {"collate", "true"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(CupsJobOptions(c.options), c.expected) << c.name;
}

TEST(NormalizePageRanges, AcceptsNumbersAndAscendingRanges) {
  // Blanks are dropped and leading zeros go, so "007" becomes "7". Input that is only blank
  // becomes the empty string.
  const std::pair<const char*, const char*> good[] = {
      {"", ""}, {"  ", ""}, {"1", "1"}, {"1,3,5-7", "1,3,5-7"}, {" 1 , 3 - 4 ", "1,3-4"},
      {"007", "7"}, {"2-2", "2-2"}, {"999999", "999999"},
  };
  for (const auto& [text, expected] : good) {
    const std::optional<std::string> pages = NormalizePageRanges(text);
    ASSERT_TRUE(pages.has_value()) << '"' << text << '"';
    EXPECT_EQ(*pages, expected) << '"' << text << '"';
  }
}

TEST(NormalizePageRanges, RefusesWhatThePrintServiceWouldMisread) {
  // Zero, empty items, descending or open ranges, other separators, signs and line breaks are
  // refused. Since "999999" passes, numbers stop at 1000000.
  for (const char* text : {"0", "a", "1,", ",1", "1,,2", "3-1", "3-", "-3", "1-2-3", "1;2", "1000000",
                           "99999999999999999999", "1\n2", "+1", "2-0"})
    EXPECT_FALSE(NormalizePageRanges(text).has_value()) << '"' << text << '"';
}

}  // namespace
}  // namespace rs
