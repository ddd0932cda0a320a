// Charts: a TfrxChartView holds one TfrxChartSeries child per data series. A series takes its
// points from a dataset (XSource and YSource evaluated for each row of DataSet) or from fixed
// lists (XValues, YValues; items separated by line breaks, or by ';' in a one-line list, with
// [expressions] expanded while preparing). The printed copy carries the evaluated points as
// fixed lists, so prepared pages draw without the data.
#pragma once

#include <string>

#include "engine/model/view.h"

namespace rs::engine {

enum class TfrxChartType { ctBar, ctStackedBar, ctLine, ctArea, ctPie, ctDoughnut };
enum class TfrxChartPalette { cpDefault, cpPastel, cpGrayscale };

class TfrxChartSeries final : public TfrxComponent {
 public:
  RS_COMPONENT_CLASS(TfrxChartSeries)
  void DescribeProperties(PropertyVisitor& v) override;
  std::string Title;      // the legend's name of the series
  std::string DataSet;    // rows to walk; empty: XValues and YValues are used
  std::string XSource;    // expression: a point's category
  std::string YSource;    // expression: a point's value
  std::string XValues;    // fixed categories
  std::string YValues;    // fixed values
  uint32_t Color = kColorNone;  // none: the palette's colour of the series (of each slice in a pie)
};

class TfrxChartView final : public TfrxView {
 public:
  RS_COMPONENT_CLASS(TfrxChartView)
  void DescribeProperties(PropertyVisitor& v) override;
  TfrxChartType ChartType = TfrxChartType::ctBar;
  std::string Title;
  TfrxFont TitleFont{"Arial", 12, kColorBlack, fsBold};
  TfrxFont Font;              // axis labels, legend, value labels
  bool ShowLegend = true;
  bool ShowValues = false;    // each point's value at its bar, point or slice
  bool ShowGrid = true;       // value axis grid lines
  std::string ValueFormat;    // FormatFloat pattern of axis and value labels ("#,##0.00"); empty: plain
  TfrxChartPalette Palette = TfrxChartPalette::cpDefault;
};

}  // namespace rs::engine
