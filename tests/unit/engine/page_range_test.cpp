/*
 * ParsePageRange turns a 1-based page list into ascending, duplicate-free 0-based indices limited
 * to the page count. Malformed lists throw ReportError naming both the bad part and the whole
 * list.
 */
#include <gtest/gtest.h>

#include "engine/export/page_range.h"
#include "engine/report_error.h"

namespace rs::engine {
namespace {

TEST(PageRangeTest, SelectsPagesInOrderOnce) {
  struct Case {
    const char* text;
    size_t page_count;
    std::vector<size_t> expected;  // 0-based
  } cases[] = {
      {"", 3, {0, 1, 2}},
      {"  ", 2, {0, 1}},
      {"1,3,5-7", 10, {0, 2, 4, 5, 6}},
      {"3, 1 ,2", 5, {0, 1, 2}},
      {"2-2", 5, {1}},
      {"4-", 6, {3, 4, 5}},
      {"-2", 6, {0, 1}},
      {"1-999", 3, {0, 1, 2}},
      {"5,9", 4, {}},  // nothing there: an empty export, not an error
      {"1-3,2-4", 5, {0, 1, 2, 3}},
      {"99999999999999999999999", 3, {}},
      {"1", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Comparing whole vectors also checks order and uniqueness: "1-3,2-4" over 5 pages gives
    // indices 0 to 3 once each, and "1-999" over 3 pages stops at index 2.
    EXPECT_EQ(ParsePageRange(c.text, c.page_count), c.expected);
  }
}

TEST(PageRangeTest, MalformedListsNameTheWrongPart) {
  struct Case {
    const char* text;
    const char* message_part;
  } cases[] = {
      {"1,x", "\"x\" is not a page number"},
      {"0", "\"0\" names page 0"},
      {"7-5", "\"7-5\" runs backwards"},
      {"1,,2", "\"\" is empty"},
      {"1,", "\"\" is empty"},
      {"-", "\"-\" is not a page number"},
      {"1-2-3", "\"1-2-3\" is not a page number"},
      {"2;4", "\"2;4\" is not a page number"},
      {"+3", "\"+3\" is not a page number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      // With ten pages, every failure here comes from the syntax, not from pages that are absent.
      ParsePageRange(c.text, 10);
      ADD_FAILURE() << "no error";
    } catch (const ReportError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << e.what();
      // The message also quotes the whole list as given, after the words page range.
      EXPECT_NE(std::string(e.what()).find(std::string("page range \"") + c.text + "\""), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace rs::engine
