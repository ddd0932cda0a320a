/*
 * Lists the properties of chart series and chart views for a PropertyVisitor, base properties
 * first, and visits the two enums through their name tables.
 */
#include "engine/model/chart_view.h"

namespace rs::engine {
namespace {
// Names are in the enumerator order of TfrxChartType and TfrxChartPalette, so a new enumerator
// needs its name at the same position.
const char* const kChartTypes[] = {"ctBar", "ctStackedBar", "ctLine", "ctArea", "ctPie", "ctDoughnut"};
const char* const kPalettes[] = {"cpDefault", "cpPastel", "cpGrayscale"};
}  // namespace

void TfrxChartSeries::DescribeProperties(PropertyVisitor& v) {
  TfrxComponent::DescribeProperties(v);
  v.Text("Title", Title);
  v.Text("DataSet", DataSet);
  v.Text("XSource", XSource);
  v.Text("YSource", YSource);
  v.Text("XValues", XValues);
  v.Text("YValues", YValues);
  v.Color("Color", Color);
}

void TfrxChartView::DescribeProperties(PropertyVisitor& v) {
  TfrxView::DescribeProperties(v);
  VisitEnum(v, "ChartType", ChartType, kChartTypes);
  v.Text("Title", Title);
  DescribeFont(v, "TitleFont", TitleFont);
  DescribeFont(v, "Font", Font);
  v.Flag("ShowLegend", ShowLegend);
  v.Flag("ShowValues", ShowValues);
  v.Flag("ShowGrid", ShowGrid);
  v.Text("ValueFormat", ValueFormat);
  VisitEnum(v, "Palette", Palette, kPalettes);
}

}  // namespace rs::engine
