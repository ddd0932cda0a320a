#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <unistd.h>

#include "engine/chart/axis_scale.h"
#include "engine/chart/chart_data.h"
#include "engine/draw/draw_view.h"
#include "engine/model/chart_view.h"
#include "engine/model/memo_view.h"
#include "engine/model/report.h"
#include "engine/prepared/prepared_pages.h"
#include "platform/canvas/raster_canvas.h"
#include "platform/database_registry.h"
#include "platform/fonts/font_service.h"

namespace rs::engine {
namespace {

TEST(AxisScaleTest, RoundRangesThatHoldZero) {
  struct Case {
    double low, high;
    int max_ticks;
    double min, max, step;
  } cases[] = {
      {0, 95, 5, 0, 100, 20},
      {3, 7, 5, 0, 8, 2},            // zero joins the range
      {-13, 32, 5, -20, 40, 20},     // step 10 would need six intervals
      {-50, -10, 4, -60, 0, 20},     // all negative: the axis ends at zero
      {32, -13, 5, -20, 40, 20},     // ends in either order
      {0, 0, 5, 0, 1, 0.2},          // nothing but zeros: a unit axis
      {0.1, 0.3, 4, 0, 0.3, 0.1},
      {0, 1234567, 5, 0, 1500000, 500000},
      {-1, 1, 1, -1, 1, 1},          // both signs take two intervals, however few were asked for
      {-1e-3, 4e-3, 5, -1e-3, 4e-3, 1e-3},
      {NAN, 10, 5, 0, 10, 2},        // not a number counts as zero
      {-INFINITY, INFINITY, 5, 0, 1, 0.2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.low << ".." << c.high << " in " << c.max_ticks);
    const AxisScale s = NiceScale(c.low, c.high, c.max_ticks);
    EXPECT_NEAR(s.min, c.min, 1e-12);
    EXPECT_NEAR(s.max, c.max, 1e-12);
    EXPECT_NEAR(s.step, c.step, 1e-12);
  }
}

// Over many ranges: every value lies on the axis, the intervals fit, steps are 1, 2 or 5 times a
// power of ten, and the ticks land on exact zero (no "-0" or 1e-17 label).
TEST(AxisScaleTest, TicksCoverTheValuesInRoundSteps) {
  for (double low : {-987.0, -100.0, -3.3, -0.02, 0.0, 0.5, 7.0, 2500.0})
    for (double high : {-5.0, 0.0, 0.07, 1.0, 42.0, 99.9, 100.0, 100.1, 65432.0})
      for (int max_ticks : {1, 3, 5, 8, 10}) {
        SCOPED_TRACE(testing::Message() << low << ".." << high << " in " << max_ticks);
        const AxisScale s = NiceScale(low, high, max_ticks);
        EXPECT_LE(s.min, std::min({low, high, 0.0}) + 1e-9);
        EXPECT_GE(s.max, std::max({low, high, 0.0}) - 1e-9);
        const std::vector<double> ticks = s.Ticks();
        ASSERT_GE(ticks.size(), 2u);
        EXPECT_LE(static_cast<int>(ticks.size()) - 1, std::max(max_ticks, std::min(low, high) < 0 && std::max(low, high) > 0 ? 2 : 1));
        EXPECT_DOUBLE_EQ(ticks.front(), s.min);
        EXPECT_NEAR(ticks.back(), s.max, s.step * 1e-9);
        const double mantissa = s.step / std::pow(10.0, std::floor(std::log10(s.step)));
        EXPECT_TRUE(std::abs(mantissa - 1) < 1e-9 || std::abs(mantissa - 2) < 1e-9 || std::abs(mantissa - 5) < 1e-9)
            << s.step;
        if (s.min < 0 && s.max > 0) EXPECT_NE(std::find(ticks.begin(), ticks.end(), 0.0), ticks.end());
      }
}

TEST(ChartDataTest, ListsAndNumbers) {
  EXPECT_EQ(SplitChartList("Jan;Feb; Mar "), (std::vector<std::string>{"Jan", "Feb", "Mar"}));
  EXPECT_EQ(SplitChartList("a;b\nc\n"), (std::vector<std::string>{"a;b", "c"}));  // lines win over ';'
  EXPECT_EQ(SplitChartList("1;;3"), (std::vector<std::string>{"1", "", "3"}));
  EXPECT_TRUE(SplitChartList("").empty());
  // A joined list reads back item for item, whatever the items hold.
  const std::vector<std::string> items = {"x;y", "", "two\nlines"};
  EXPECT_EQ(SplitChartList(JoinChartList(items)), (std::vector<std::string>{"x;y", "", "two lines"}));
  EXPECT_EQ(SplitChartList(JoinChartList({"only;one"})), (std::vector<std::string>{"only;one"}));

  const std::pair<const char*, std::optional<double>> numbers[] = {
      {"1.5", 1.5}, {" -2 ", -2.0}, {"+3", 3.0}, {"1e3", 1000.0}, {"abc", std::nullopt}, {"", std::nullopt},
      {"12abc", std::nullopt}, {"1,5", std::nullopt}, {"nan", std::nullopt}, {"inf", std::nullopt}, {"1e400", std::nullopt},
  };
  for (const auto& [text, value] : numbers) EXPECT_EQ(ParseChartNumber(text), value) << text;
}

TfrxChartSeries* AddSeries(TfrxChartView& chart, const char* xs, const char* ys) {
  auto* series = chart.Add<TfrxChartSeries>();
  series->XValues = xs;
  series->YValues = ys;
  return series;
}

TEST(ChartDataTest, CategoriesValuesAndSkippedPoints) {
  TfrxChartView chart;
  AddSeries(chart, "Q1;Q2;Q3;Q2", "10;abc;-5;4");  // Q2 twice: the values add up
  AddSeries(chart, "Q4;Q1", "7;;");                // an empty value and one without a category
  const ChartData data = ReadChartData(chart);
  EXPECT_EQ(data.categories, (std::vector<std::string>{"Q1", "Q2", "Q3", "Q4", "3"}));
  ASSERT_EQ(data.series.size(), 2u);
  EXPECT_EQ(data.series[0].values, (std::vector<std::optional<double>>{10, 4, -5, std::nullopt, std::nullopt}));
  EXPECT_EQ(data.series[1].values,
            (std::vector<std::optional<double>>{std::nullopt, std::nullopt, std::nullopt, 7, std::nullopt}));
  EXPECT_EQ(data.skipped, 3);  // "abc", and the two empty values
  EXPECT_EQ(data.Range(false), std::make_pair(-5.0, 10.0));

  TfrxChartView stacked;
  AddSeries(stacked, "A;B", "10;-3");
  AddSeries(stacked, "A;B", "5;-4");
  EXPECT_EQ(ReadChartData(stacked).Range(true), std::make_pair(-7.0, 15.0));
  EXPECT_EQ(ReadChartData(stacked).Range(false), std::make_pair(-4.0, 10.0));
}

// The share of pixels of `color` in a rectangle of the picture.
double Share(const Image& image, int left, int top, int right, int bottom, std::uint32_t rgb) {
  int hits = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) hits += (OverWhite(image.At(x, y)) & 0xFFFFFF) == rgb;
  return static_cast<double>(hits) / ((right - left) * (bottom - top));
}

// A positive bar rises from the zero line, a negative one hangs below it, and a value that is not
// a number leaves its slot empty.
TEST(ChartDrawingTest, BarsRiseAndHangFromTheZeroLine) {
  TfrxChartView chart;
  chart.Width = 300;
  chart.Height = 200;
  chart.ShowLegend = false;
  chart.ShowGrid = false;
  AddSeries(chart, "up;down;bad", "10;-10;oops")->Color = 0x0000FF;  // red
  RasterCanvas canvas(FontService::Shared(), 300, 200);
  Draw(chart, canvas, 1, 1, 0, 0);
  const Image image = canvas.ToImage();
  // Find the plot's columns of red, left to right.
  std::vector<int> red_columns;
  for (int x = 0; x < 300; ++x)
    if (Share(image, x, 0, x + 1, 200, 0xFF0000) > 0.1) red_columns.push_back(x);
  ASSERT_FALSE(red_columns.empty());
  const int first = red_columns.front(), last = red_columns.back();
  // Rows of red in the first and second bar.
  auto rows = [&](int x) {
    int top = 200, bottom = 0;
    for (int y = 0; y < 200; ++y)
      if ((OverWhite(image.At(x, y)) & 0xFFFFFF) == 0xFF0000) top = std::min(top, y), bottom = std::max(bottom, y);
    return std::make_pair(top, bottom);
  };
  const auto [up_top, up_bottom] = rows(first + 2);
  const auto [down_top, down_bottom] = rows(last - 2);
  EXPECT_LT(up_top, up_bottom);
  EXPECT_NEAR(up_bottom, down_top, 3);  // both meet at the zero line (drawn over them)
  EXPECT_NEAR(up_bottom - up_top, down_bottom - down_top, 2);
  // Nothing red in the third slot (the right third of the plot).
  EXPECT_LT(last, 230);
  // The skipped point is reported in the picture: a dark red note at the bottom.
  int note = 0;
  for (int y = 170; y < 200; ++y)
    for (int x = 0; x < 300; ++x) {
      const std::uint32_t p = OverWhite(image.At(x, y));
      note += RedOf(p) > 120 && GreenOf(p) < 80 && BlueOf(p) < 80;
    }
  EXPECT_GT(note, 20);
}

TEST(ChartDrawingTest, AnyDataDrawsWithoutFault) {
  // Sizes and data at the edges: nothing to draw, one point, huge and tiny values, a tiny view.
  const char* values[] = {"", "5", "1e300;-1e300", "1e-300", "0;0;0", "x;y;z", "-1;-2"};
  for (TfrxChartType type : {TfrxChartType::ctBar, TfrxChartType::ctStackedBar, TfrxChartType::ctLine,
                             TfrxChartType::ctArea, TfrxChartType::ctPie, TfrxChartType::ctDoughnut})
    for (const char* ys : values)
      for (double size : {3.0, 40.0, 300.0}) {
        TfrxChartView chart;
        chart.ChartType = type;
        chart.Title = "T";
        chart.ShowValues = true;
        chart.Width = chart.Height = size;
        AddSeries(chart, "", ys);
        RasterCanvas canvas(FontService::Shared(), 301, 301);
        Draw(chart, canvas, 1, 1, 0, 0);
      }
}

// Series over a dataset, prepared by the band engine against a real SQLite database.
class ChartPrepareTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = std::filesystem::temp_directory_path() / ("chart_" + std::to_string(getpid()) + ".sqlite");
    std::filesystem::remove(path_);
    auto db = db::OpenConnection({"sqlite3", path_.string()});
    // Amounts as text, as a spreadsheet import leaves them: numbers, NULL, and a note.
    db->Execute("CREATE TABLE sales (month VARCHAR(7), amount VARCHAR(10), note VARCHAR(10))", {});
    db->Execute("INSERT INTO sales VALUES ('2024-01', '10.5', 'a'), ('2024-02', NULL, 'b'), ('2024-03', 'n/a', 'c'), "
                "('2024-04', '-3', 'd')", {});
    registry_.Register("test", {"sqlite3", path_.string()});
  }
  void TearDown() override { std::filesystem::remove(path_); }

  bool Prepare(const std::string& body) {
    report_.LoadFromString(R"(<?xml version="1.0"?><TfrxReport ReportOptions.ConnectionName="test" EngineOptions.SilentMode="True">)" +
                           body + "</TfrxReport>");
    report_.SetConnections(&registry_);
    return report_.PrepareReport();
  }

  // The first chart of the first page, after a round trip through the prepared report's bytes.
  std::unique_ptr<TfrxReportPage> FirstPage() {
    TfrxPreparedPages reloaded;
    reloaded.LoadFromStream(report_.PreparedPages().SaveToStream());
    return reloaded.GetPage(0);
  }

  static const TfrxChartView* ChartOf(const TfrxComponent& page) {
    const TfrxChartView* chart = nullptr;
    ForEachDescendant(page, [&](const TfrxComponent& c) {
      if (!chart) chart = dynamic_cast<const TfrxChartView*>(&c);
    });
    return chart;
  }

  std::filesystem::path path_;
  db::ConnectionRegistry registry_;
  TfrxReport report_;
};

// NULL and text in the value column are left out and counted; the printed chart carries its
// points, so the prepared report draws without the database.
TEST_F(ChartPrepareTest, DatasetSeriesBecomeFixedPoints) {
  ASSERT_TRUE(Prepare(R"(
    <TfrxQuery Name="Q" SQL="SELECT month, amount FROM sales ORDER BY month"/>
    <TfrxReportPage Name="Page1">
      <TfrxReportTitle Name="T" Height="300">
        <TfrxChartView Name="Chart1" Width="400" Height="300">
          <TfrxChartSeries Name="S1" DataSet="Q" XSource="Q.&quot;month&quot;" YSource="Q.&quot;amount&quot;"/>
          <TfrxChartSeries Name="S2" XValues="[1+1];b" YValues="[2*21];7"/>
        </TfrxChartView>
      </TfrxReportTitle>
    </TfrxReportPage>)")) << report_.ErrorsText();
  const auto page = FirstPage();
  const TfrxChartView* chart = ChartOf(*page);
  ASSERT_NE(chart, nullptr);
  const ChartData data = ReadChartData(*chart);
  EXPECT_EQ(data.categories, (std::vector<std::string>{"2024-01", "2024-02", "2024-03", "2024-04", "2", "b"}));
  EXPECT_EQ(data.series[0].values[0], 10.5);
  EXPECT_EQ(data.series[0].values[3], -3);
  EXPECT_EQ(data.series[1].values[4], 42);
  EXPECT_EQ(data.skipped, 2) << testing::PrintToString(static_cast<const TfrxChartSeries*>(chart->Children().front().get())->YValues);
  auto* series = static_cast<const TfrxChartSeries*>(chart->Children().front().get());
  EXPECT_TRUE(series->DataSet.empty());
}

// A chart in a data band walks the band's own dataset: the band still prints every row once.
TEST_F(ChartPrepareTest, TheDatasetCursorIsPutBack) {
  ASSERT_TRUE(Prepare(R"(
    <TfrxQuery Name="Q" SQL="SELECT month, note FROM sales ORDER BY month"/>
    <TfrxReportPage Name="Page1">
      <TfrxMasterData Name="MD" Height="60" DataSet="Q">
        <TfrxMemoView Name="M" Width="100" Height="20" Text="[Q.&quot;note&quot;]"/>
        <TfrxChartView Name="Chart1" Left="100" Width="100" Height="60">
          <TfrxChartSeries Name="S1" DataSet="Q" XSource="Q.&quot;month&quot;" YSource="1"/>
        </TfrxChartView>
      </TfrxMasterData>
    </TfrxReportPage>)")) << report_.ErrorsText();
  std::string notes;
  for (size_t i = 0; i < report_.PreparedPages().Count(); ++i)
    ForEachDescendant(*report_.PreparedPages().GetPage(i), [&](const TfrxComponent& c) {
      if (auto* memo = dynamic_cast<const TfrxMemoView*>(&c)) notes += memo->Text;
    });
  EXPECT_EQ(notes, "abcd");
}

TEST_F(ChartPrepareTest, ErrorsNameTheChart) {
  struct Case {
    const char* series;
    const char* message;
  } cases[] = {
      {R"(<TfrxChartSeries Name="S1" DataSet="Big" XSource="Big.i" YSource="Big.i"/>)", "more than 10000 rows"},
      {R"(<TfrxChartSeries Name="S1" DataSet="Nowhere" YSource="1"/>)", "Nowhere"},
      {R"(<TfrxChartSeries Name="S1" DataSet="Big" YSource="Big.nothing"/>)", "nothing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_FALSE(Prepare(std::string(R"(
      <TfrxQuery Name="Big" SQL="WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i &lt; 10001) SELECT i FROM n"/>
      <TfrxReportPage Name="Page1">
        <TfrxReportTitle Name="T" Height="300">
          <TfrxChartView Name="Chart1" Width="400" Height="300">)") + c.series + R"(</TfrxChartView>
        </TfrxReportTitle>
      </TfrxReportPage>)"));
    EXPECT_NE(report_.ErrorsText().find("Chart1"), std::string::npos) << report_.ErrorsText();
    EXPECT_NE(report_.ErrorsText().find(c.message), std::string::npos) << report_.ErrorsText();
  }
}

}  // namespace
}  // namespace rs::engine
