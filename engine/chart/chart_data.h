// The points a chart draws, read from its series' fixed lists: categories in order of first
// appearance across the series, one value (or none) per series and category. Values that are
// empty or not numbers are left out and counted, so the chart can say how many it skipped.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rs::engine {

class TfrxChartView;

// Points one series may hold; more is an error while preparing (the limit keeps a chart over a
// huge dataset from exhausting the server) and cut off when drawing a hand-written list.
inline constexpr size_t kMaxChartPoints = 10000;

struct ChartSeriesData {
  std::string title;
  uint32_t color = 0;  // 0x00BBGGRR, or kColorNone for the palette's
  std::vector<std::optional<double>> values;  // one per category
};

struct ChartData {
  std::vector<std::string> categories;
  std::vector<ChartSeriesData> series;
  int skipped = 0;  // points left out: no value, or a value that is not a number

  // The smallest and largest value drawn, stacked sums included when `stacked` (0 when none).
  std::pair<double, double> Range(bool stacked) const;
};

ChartData ReadChartData(const TfrxChartView& chart);

// A list property's items: one per line, or separated by ';' when the text is one line.
std::vector<std::string> SplitChartList(std::string_view text);
// Items one per line (a trailing line break keeps a single item with ';' whole).
std::string JoinChartList(const std::vector<std::string>& items);
// A finite number written with '.' (surrounding blanks allowed); nullopt for anything else.
std::optional<double> ParseChartNumber(std::string_view text);

}  // namespace rs::engine
