/*
 * Turns a chart view's series into ChartData. The list helpers split each series' X and Y text and
 * parse values, and ReadChartData merges categories across all series through one shared index.
 * Range then scans the result for axis limits. Because a later series can add categories, each
 * series is padded again after all are read.
 */
#include "engine/chart/chart_data.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_map>

#include "engine/model/chart_view.h"

namespace rs::engine {
namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::vector<std::string> SplitChartList(std::string_view text) {
  std::vector<std::string> items;
  if (text.empty()) return items;
  // Any line break makes the text one item per line: "1;2;3" gives three items, while "a;b\nc"
  // gives the two items "a;b" and "c".
  const char separator = text.find('\n') != std::string_view::npos ? '\n' : ';';
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(separator, start);
    items.emplace_back(Trim(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start)));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  // "a\nb\n" gives two items, but a ';' list keeps a trailing empty item: "1;2;" gives three.
  if (separator == '\n' && !items.empty() && items.back().empty()) items.pop_back();  // the trailing break
  return items;
}

std::string JoinChartList(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) {
    std::string line = item;
    // A line break inside an item would split it when read back, so it becomes a space; the
    // trailing break also makes a single item such as "a;b" read back by lines.
    std::replace(line.begin(), line.end(), '\n', ' ');
    out += line;
    out += '\n';
  }
  return out;
}

std::optional<double> ParseChartNumber(std::string_view text) {
  text = Trim(text);
  // from_chars takes no leading '+', so it is dropped here.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check rejects partial numbers: "1,5" parses "1" but stops at ',', so it gives nullopt;
  // "inf" fails the finiteness check.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

ChartData ReadChartData(const TfrxChartView& chart) {
  ChartData data;
  std::unordered_map<std::string, size_t> category_index;
  for (const auto& child : chart.Children()) {
    auto* series = dynamic_cast<const TfrxChartSeries*>(child.get());
    if (!series) continue;
    ChartSeriesData out{series->Title, series->Color, {}};
    const std::vector<std::string> xs = SplitChartList(series->XValues);
    const std::vector<std::string> ys = SplitChartList(series->YValues);
    std::vector<std::pair<size_t, double>> points;
    for (size_t i = 0; i < ys.size(); ++i) {
      // Points beyond the limit are not read; all of them count as skipped.
      if (i >= kMaxChartPoints) {
        data.skipped += static_cast<int>(ys.size() - i);
        break;
      }
      // A point without a category is named by its position. A point left out keeps its
      // category's place, so the categories stay in the order the series give them.
      const std::string category = i < xs.size() ? xs[i] : std::to_string(i + 1);
      // The index is shared by all series, so a category seen in an earlier series keeps its first
      // slot, and a new one goes at the end.
      auto [it, added] = category_index.try_emplace(category, data.categories.size());
      if (added) data.categories.push_back(category);
      const std::optional<double> value = ParseChartNumber(ys[i]);
      if (value) points.emplace_back(it->second, *value);
      else ++data.skipped;
    }
    // Every index in points is below the category count so far, so this size holds them all.
    out.values.resize(data.categories.size());
    // Rows of one category (a dataset that is not grouped) add up.
    for (auto [index, value] : points) out.values[index] = out.values[index].value_or(0) + value;
    data.series.push_back(std::move(out));
  }
  // Series read earlier lack slots for categories added later; the padding leaves those slots
  // empty.
  for (ChartSeriesData& s : data.series) s.values.resize(data.categories.size());
  return data;
}

std::pair<double, double> ChartData::Range(bool stacked) const {
  // Both ends start at 0, so zero always lies in the range.
  double low = 0, high = 0;
  for (size_t c = 0; c < categories.size(); ++c) {
    double positive = 0, negative = 0;
    for (const ChartSeriesData& s : series) {
      if (!s.values[c]) continue;
      const double v = *s.values[c];
      // Positive and negative values stack apart: 3, -2 and 4 in one category give 7 and -2.
      if (stacked) (v >= 0 ? positive : negative) += v;
      else {
        low = std::min(low, v);
        high = std::max(high, v);
      }
    }
    low = std::min(low, negative);
    high = std::max(high, positive);
  }
  return {low, high};
}

}  // namespace rs::engine
