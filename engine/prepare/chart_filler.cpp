#include "engine/prepare/chart_filler.h"

#include "engine/chart/chart_data.h"
#include "engine/data/dataset.h"
#include "engine/model/chart_view.h"
#include "engine/report_error.h"

namespace rs::engine {
namespace {

// Puts the cursor back however the walk ends.
struct CursorKeeper {
  DataSet& ds;
  size_t row = ds.RecNo();
  ~CursorKeeper() { ds.SetRecNo(row); }
};

// A value as a list item: numbers in their plain form, null as an empty item (skipped when
// drawn), anything else as its text (drawn only if it reads as a number).
std::string ItemOf(const Value& v) { return v.IsNull() ? std::string() : v.AsText(); }

void FillFromDataSet(TfrxChartSeries& series, const ChartSource& source) {
  DataSet& ds = source.dataset(series.DataSet);
  CursorKeeper keeper{ds};
  std::vector<std::string> xs, ys;
  for (ds.First(); !ds.Eof(); ds.Next()) {
    if (ys.size() == kMaxChartPoints)
      throw ReportError("series " + series.Name + ": dataset " + series.DataSet + " has more than " +
                        std::to_string(kMaxChartPoints) + " rows, more than a chart can show");
    xs.push_back(series.XSource.empty() ? std::to_string(ys.size() + 1) : ItemOf(source.evaluate(series.XSource)));
    ys.push_back(series.YSource.empty() ? std::string() : ItemOf(source.evaluate(series.YSource)));
  }
  series.XValues = JoinChartList(xs);
  series.YValues = JoinChartList(ys);
  series.DataSet.clear();
  series.XSource.clear();
  series.YSource.clear();
}

}  // namespace

void FillChartSeries(TfrxChartView& chart, const ChartSource& source) {
  for (const auto& child : chart.Children()) {
    auto* series = dynamic_cast<TfrxChartSeries*>(child.get());
    if (!series) continue;
    if (!series->DataSet.empty()) {
      FillFromDataSet(*series, source);
      continue;
    }
    if (series->XValues.find('[') != std::string::npos) series->XValues = source.expand(series->XValues);
    if (series->YValues.find('[') != std::string::npos) series->YValues = source.expand(series->YValues);
  }
}

}  // namespace rs::engine
