// The built-in navigator page and frame set of a stand-alone HTML export with Navigator: the
// frame set shows the navigator (a row of page buttons) above the report's pages.
#pragma once

#include <string>

namespace rs::engine {

struct HtmlNavigatorSettings {
  std::string report_name;   // URL-encoded (HtmlNavReportName)
  bool multipage = false;
  std::string prefix;        // what page file names start with ("report." or "")
  int total_pages = 0;
  std::string refresh_link;  // empty: ask the server for the report again
  std::string print_link;    // empty: print the report frame
};

// The report's file name without `report_path`, percent-encoded as UTF-8 bytes (letters and
// digits stay), so that it can stand in a "result?report=" query.
std::string HtmlNavReportName(const std::string& file_name, const std::string& report_path);

std::string BuiltInNavigatorPage(const HtmlNavigatorSettings& settings);

// title: the report's name (escaped here); frame_prefix: where the frames' files are.
std::string BuiltInFrameSet(const std::string& title, const std::string& frame_prefix, bool multipage);

}  // namespace rs::engine
