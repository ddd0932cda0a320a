// Turns a printed chart's series into fixed lists while preparing: a series over a dataset
// walks all its rows (the dataset's cursor is put back afterwards, so a data band printing it
// goes on where it was), fixed lists get their [expressions] expanded.
#pragma once

#include <functional>
#include <string>

#include "engine/value.h"

namespace rs::engine {

class DataSet;
class TfrxChartView;

struct ChartSource {
  std::function<DataSet&(const std::string& name)> dataset;     // opened; raises for an unknown name
  std::function<Value(const std::string& expression)> evaluate;  // one expression
  std::function<std::string(const std::string& text)> expand;    // text with [expressions]
};

// Raises ReportError naming the series for a dataset with more than kMaxChartPoints rows.
void FillChartSeries(TfrxChartView& chart, const ChartSource& source);

}  // namespace rs::engine
