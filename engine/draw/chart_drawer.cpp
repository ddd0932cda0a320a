// Chart views as vector drawing: title on top, legend on the right, the plot in the rest. Bar,
// stacked bar, line and area charts share a value axis (NiceScale) with its grid and a category
// axis; pie and doughnut charts draw the first series' positive values as slices. Points the
// chart could not draw (no value, not a number, a negative slice) are counted in a note at the
// bottom instead of disappearing silently.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "engine/chart/axis_scale.h"
#include "engine/chart/chart_data.h"
#include "engine/draw/canvas_tools.h"
#include "engine/draw/view_decoration.h"
#include "engine/draw/view_drawers.h"
#include "engine/expr/formatting.h"
#include "engine/model/chart_view.h"

namespace rs::engine {
namespace {

// The margin round the chart, and the gap between the legend and the plot.
constexpr double kPad = 6;
constexpr Color kAxisColor{64, 64, 64};
constexpr Color kGridColor{217, 217, 217};
constexpr Color kNoteColor{192, 0, 0};

// Palettes repeat by index modulo their size: in the 10-colour default palette, series 11 takes
// the colour of series 1.
const Color kDefaultPalette[] = {{78, 121, 167}, {242, 142, 43}, {225, 87, 89},  {118, 183, 178}, {89, 161, 79},
                                 {237, 201, 72}, {176, 122, 161}, {255, 157, 167}, {156, 117, 95}, {186, 176, 172}};
const Color kPastelPalette[] = {{166, 206, 227}, {178, 223, 138}, {251, 154, 153}, {253, 191, 111},
                                {202, 178, 214}, {255, 255, 153}, {141, 211, 199}, {190, 186, 218}};
const Color kGrayPalette[] = {{64, 64, 64}, {128, 128, 128}, {176, 176, 176}, {96, 96, 96}, {208, 208, 208}, {32, 32, 32}};

Color PaletteColor(TfrxChartPalette palette, size_t i) {
  switch (palette) {
    case TfrxChartPalette::cpPastel: return kPastelPalette[i % std::size(kPastelPalette)];
    case TfrxChartPalette::cpGrayscale: return kGrayPalette[i % std::size(kGrayPalette)];
    default: return kDefaultPalette[i % std::size(kDefaultPalette)];
  }
}

// A series' own colour wins unless it is kColorNone; otherwise the colour is chosen by the series'
// position.
Color SeriesColor(const TfrxChartView& chart, const ChartSeriesData& s, size_t i) {
  return s.color != kColorNone ? CanvasColor(s.color) : PaletteColor(chart.Palette, i);
}

std::string FormatValue(const TfrxChartView& chart, double v) {
  // Without ValueFormat, %.10g keeps up to ten significant digits and drops trailing zeros: 2.5
  // prints "2.5", 1e12 prints "1e+12".
  if (!chart.ValueFormat.empty()) return FormatFloat(chart.ValueFormat, v);
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.10g", v);
  return buffer;
}

void FillRect(Canvas& c, const RectF& r, Color color) {
  c.SetPen({color, 0, PenStyle::kNull});
  c.SetBrush({color, BrushStyle::kSolid});
  // The corners are sorted, so bars whose top and bottom y come in either order still fill
  // correctly. The null pen leaves only the fill.
  c.DrawRectangle({std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                   std::max(r.top, r.bottom)});
}

void Line(Canvas& c, PointF a, PointF b, Color color, double width = 1) {
  c.SetPen({color, width, PenStyle::kSolid, LineCap::kFlat});
  c.DrawLine(a, b);
}

double TextHeight(Canvas& c) { return c.LineMetrics().Height(); }

void TextCentred(Canvas& c, double cx, double top, const std::string& text) {
  c.DrawText({cx - c.MeasureText(text) / 2, top}, text);
}

// ---- legend --------------------------------------------------------------------------------

struct LegendEntry {
  std::string text;
  Color color;
};

// Draws the entries at the right of `area` and returns the area left for the plot.
RectF DrawLegend(Canvas& c, const TfrxChartView& chart, const std::vector<LegendEntry>& entries, RectF area) {
  if (!chart.ShowLegend || entries.empty()) return area;
  c.SetFont(CanvasFont(chart.Font));
  // Each entry takes 1.3 text heights, and its colour square is 0.7 of one.
  const double line = TextHeight(c) * 1.3, swatch = TextHeight(c) * 0.7;
  double text_w = 0;
  for (const LegendEntry& e : entries) text_w = std::max(text_w, c.MeasureText(e.text));
  const double width = std::min(swatch + 4 + text_w, area.Width() * 0.4);
  const double left = area.right - width;
  double top = (area.top + area.bottom) / 2 - line * static_cast<double>(entries.size()) / 2;
  // The list is centred vertically but never starts above the area.
  top = std::max(top, area.top);
  for (const LegendEntry& e : entries) {
    // Entries that no longer fit are left out. The extra unit allows for rounding.
    if (top + line > area.bottom + 1) break;
    FillRect(c, {left, top + (line - swatch) / 2, left + swatch, top + (line + swatch) / 2}, e.color);
    const RectF clip{left, top, area.right, top + line};
    c.DrawText({left + swatch + 4, top + (line - TextHeight(c)) / 2}, e.text, &clip);
    top += line;
  }
  area.right = left - kPad;
  return area;
}

// ---- bar, line and area charts -------------------------------------------------------------

struct Plot {
  RectF area;          // inside the axes
  AxisScale scale;
  double slot = 0;     // width of one category
  // Maps a value to a canvas y measured up from the plot's bottom edge, since canvas y grows
  // downward.
  double Y(double v) const { return area.bottom - scale.Fraction(v) * area.Height(); }
  double SlotLeft(size_t i) const { return area.left + slot * static_cast<double>(i); }
};

Plot DrawAxes(Canvas& c, const TfrxChartView& chart, const ChartData& data, RectF area) {
  const bool stacked = chart.ChartType == TfrxChartType::ctStackedBar;
  c.SetFont(CanvasFont(chart.Font));
  const double text_h = TextHeight(c);
  Plot plot;
  plot.area = area;
  plot.area.bottom -= text_h + 4;  // category labels
  // Space for the category labels below the plot, and for half a tick label above it so the top
  // label is not cut.
  plot.area.top += text_h / 2;     // half the top tick label
  auto [low, high] = data.Range(stacked);
  if (chart.ShowValues) {
    // Room for the labels beyond the longest bars.
    const double margin = (high - low) * 0.08;
    if (high > 0) high += margin;
    if (low < 0) low -= margin;
  }
  // Ticks are at least two text heights apart and number from 1 to 10: a 200-unit plot with
  // 12-unit text allows 8.
  const int max_ticks = std::max(1, static_cast<int>(plot.area.Height() / (text_h * 2)));
  plot.scale = NiceScale(low, high, std::min(max_ticks, 10));
  const std::vector<double> ticks = plot.scale.Ticks();
  double label_w = 0;
  for (double t : ticks) label_w = std::max(label_w, c.MeasureText(FormatValue(chart, t)));
  // The plot starts to the right of the widest tick label, plus 6 units.
  plot.area.left += label_w + 6;
  // Too small to draw in: the plot is returned with slot 0, and DrawChart makes the same size
  // check before using it.
  if (plot.area.Width() < 10 || plot.area.Height() < 10) return plot;
  for (double t : ticks) {
    const double y = plot.Y(t);
    if (chart.ShowGrid) Line(c, {plot.area.left, y}, {plot.area.right, y}, kGridColor);
    Line(c, {plot.area.left - 3, y}, {plot.area.left, y}, kAxisColor);
    const std::string label = FormatValue(chart, t);
    c.DrawText({plot.area.left - 5 - c.MeasureText(label), y - text_h / 2}, label);
  }
  Line(c, {plot.area.left, plot.area.top}, {plot.area.left, plot.area.bottom}, kAxisColor);
  // Each category gets an equal slot. The minimum of 1 avoids dividing by zero.
  plot.slot = plot.area.Width() / static_cast<double>(std::max<size_t>(1, data.categories.size()));
  // Category labels: every n-th one when they would run into each other.
  double widest = 0;
  for (const std::string& label : data.categories) widest = std::max(widest, c.MeasureText(label));
  // With the widest label at 50 units and slots of 20, ceil(54/20) = 3, so every third label is
  // drawn. Slots below 1 unit count as 1.
  const size_t every = std::max<size_t>(1, static_cast<size_t>(std::ceil((widest + 4) / std::max(plot.slot, 1.0))));
  for (size_t i = 0; i < data.categories.size(); i += every) {
    const double cx = plot.SlotLeft(i) + plot.slot / 2;
    // The clip spans `every` slots centred on slot i, so a label may use the room of the
    // neighbours left without labels: for every=3, slots i-1 to i+1.
    const RectF clip{plot.SlotLeft(i) - plot.slot * (every - 1) / 2.0, plot.area.bottom, plot.SlotLeft(i) + plot.slot * (every + 1) / 2.0,
                     area.bottom};
    c.DrawText({cx - c.MeasureText(data.categories[i]) / 2, plot.area.bottom + 3}, data.categories[i], &clip);
  }
  return plot;
}

void ValueLabel(Canvas& c, const TfrxChartView& chart, double cx, double y, double v) {
  if (!chart.ShowValues) return;
  const double h = TextHeight(c);
  // Labels go above values of zero or more and below negative ones.
  TextCentred(c, cx, v >= 0 ? y - h - 1 : y + 1, FormatValue(chart, v));
}

void DrawBars(Canvas& c, const TfrxChartView& chart, const ChartData& data, const Plot& plot) {
  const bool stacked = chart.ChartType == TfrxChartType::ctStackedBar;
  const size_t n = data.series.size();
  // A category's bars fill the middle 75% of its slot. Side-by-side bars share that width among
  // the series; stacked bars each take all of it.
  const double group = plot.slot * 0.75;
  const double bar = stacked ? group : group / static_cast<double>(std::max<size_t>(n, 1));
  for (size_t i = 0; i < data.categories.size(); ++i) {
    const double left = plot.SlotLeft(i) + (plot.slot - group) / 2;
    double positive = 0, negative = 0;
    for (size_t s = 0; s < n; ++s) {
      // Series values are indexed by category, so each series needs at least as many values as
      // there are categories.
      const std::optional<double>& v = data.series[s].values[i];
      if (!v) continue;
      double from = 0, to = *v;
      if (stacked) {
        // Positive and negative values stack on separate running totals: 3, -2 and 4 draw 0..3,
        // 0..-2 and 3..7, and are labelled 7 and -2.
        double& base = *v >= 0 ? positive : negative;
        from = base;
        to = base += *v;
      }
      const double x = stacked ? left : left + bar * static_cast<double>(s);
      FillRect(c, {x, plot.Y(from), x + bar, plot.Y(to)}, SeriesColor(chart, data.series[s], s));
      if (!stacked) ValueLabel(c, chart, x + bar / 2, plot.Y(to), *v);
    }
    if (stacked && n > 0) {
      if (positive > 0) ValueLabel(c, chart, left + group / 2, plot.Y(positive), positive);
      if (negative < 0) ValueLabel(c, chart, left + group / 2, plot.Y(negative), negative);
    }
  }
}

// Runs of consecutive categories that have a value: a gap breaks a line or an area.
template <class F>
void ForEachRun(const ChartSeriesData& s, F&& f) {
  // Values present, missing, present, present give the runs (0,1) and (2,4).
  for (size_t i = 0; i < s.values.size();) {
    if (!s.values[i]) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < s.values.size() && s.values[end]) ++end;
    f(i, end);
    i = end;
  }
}

void DrawLinesAndAreas(Canvas& c, const TfrxChartView& chart, const ChartData& data, const Plot& plot) {
  const bool area = chart.ChartType == TfrxChartType::ctArea;
  // Areas are filled down to the zero line, so values below zero fill upward to it.
  const double zero = plot.Y(0);
  for (size_t s = 0; s < data.series.size(); ++s) {
    const ChartSeriesData& series = data.series[s];
    const Color color = SeriesColor(chart, series, s);
    auto point = [&](size_t i) { return PointF{plot.SlotLeft(i) + plot.slot / 2, plot.Y(*series.values[i])}; };
    ForEachRun(series, [&](size_t from, size_t to) {
      std::vector<PointF> line;
      for (size_t i = from; i < to; ++i) line.push_back(point(i));
      if (area) {
        std::vector<PointF> polygon = line;
        polygon.push_back({line.back().x, zero});
        polygon.push_back({line.front().x, zero});
        c.SetPen({color, 0, PenStyle::kNull});
        // The area is the series colour blended 35% toward white, and the full-colour line is then
        // drawn over it.
        c.SetBrush({Blend(color, kWhite, 0.35), BrushStyle::kSolid});
        c.DrawPolygon(polygon);
      }
      c.SetPen({color, 2, PenStyle::kSolid, LineCap::kRound, LineJoin::kRound});
      // A run of one point gets no polyline. Line charts still show it with the 6-unit marker.
      if (line.size() > 1) c.DrawPolyline(line);
      if (!area)
        for (const PointF& p : line) FillRect(c, {p.x - 3, p.y - 3, p.x + 3, p.y + 3}, color);
    });
    // Labels are drawn after all of the series' runs, 3 units above each point.
    for (size_t i = 0; i < series.values.size(); ++i)
      if (series.values[i]) ValueLabel(c, chart, point(i).x, point(i).y - 3, *series.values[i]);
  }
}

// ---- pie and doughnut ----------------------------------------------------------------------

struct Slice {
  size_t category;
  double value;
};

// The outline of a slice from angle a0 to a1 (radians, clockwise from 12 o'clock).
std::vector<PointF> SlicePolygon(PointF centre, double outer, double inner, double a0, double a1) {
  std::vector<PointF> points;
  // One step per 2 degrees, at least 2: a quarter slice uses ceil((pi/2)/(pi/90)) = 45 steps.
  const int steps = std::max(2, static_cast<int>(std::ceil((a1 - a0) / (std::numbers::pi / 90))));
  // x uses sin and y uses -cos because canvas y grows downward; this makes angle 0 point up and
  // angles grow clockwise.
  auto at = [&](double radius, double a) { return PointF{centre.x + radius * std::sin(a), centre.y - radius * std::cos(a)}; };
  for (int i = 0; i <= steps; ++i) points.push_back(at(outer, a0 + (a1 - a0) * i / steps));
  // A pie slice closes at the centre. A doughnut slice returns along the inner arc in reverse
  // order to form a ring segment.
  if (inner <= 0) points.push_back(centre);
  else
    for (int i = steps; i >= 0; --i) points.push_back(at(inner, a0 + (a1 - a0) * i / steps));
  return points;
}

void DrawPie(Canvas& c, const TfrxChartView& chart, const std::vector<Slice>& slices, RectF area) {
  double total = 0;
  for (const Slice& s : slices) total += s.value;
  if (total <= 0) return;
  // The radius leaves 2 units of margin, and a radius below 4 draws nothing.
  const double radius = std::min(area.Width(), area.Height()) / 2 - 2;
  if (radius < 4) return;
  const PointF centre{(area.left + area.right) / 2, (area.top + area.bottom) / 2};
  const double inner = chart.ChartType == TfrxChartType::ctDoughnut ? radius * 0.5 : 0;
  double angle = 0;
  for (size_t i = 0; i < slices.size(); ++i) {
    const double sweep = 2 * std::numbers::pi * slices[i].value / total;
    // The colour is chosen by category index, matching the legend built in DrawChart.
    const Color color = PaletteColor(chart.Palette, slices[i].category);
    // A white 1-unit outline separates neighbouring slices.
    c.SetPen({kWhite, 1, PenStyle::kSolid, LineCap::kFlat, LineJoin::kMiter});
    c.SetBrush({color, BrushStyle::kSolid});
    c.DrawPolygon(SlicePolygon(centre, radius, inner, angle, angle + sweep));
    // Percentages show only on slices wider than 0.15 radians, about 2.4% of the pie. They sit in
    // the middle of the ring, or at 65% of a pie's radius.
    if (chart.ShowValues && sweep > 0.15) {
      const double mid = angle + sweep / 2, at = inner > 0 ? (radius + inner) / 2 : radius * 0.65;
      char percent[16];
      // Rounded to whole percents: 1 of a total of 3 shows "33%".
      std::snprintf(percent, sizeof percent, "%.0f%%", 100 * slices[i].value / total);
      TextCentred(c, centre.x + at * std::sin(mid), centre.y - at * std::cos(mid) - TextHeight(c) / 2, percent);
    }
    angle += sweep;
  }
}

// ---- the whole chart -----------------------------------------------------------------------

void DrawChart(Canvas& c, const TfrxChartView& chart, const ChartData& data, double w, double h) {
  // The title, the note and the legend each take their space out of `area` in turn, and the plot
  // gets what is left.
  RectF area{kPad, kPad, w - kPad, h - kPad};
  if (!chart.Title.empty()) {
    c.SetFont(CanvasFont(chart.TitleFont));
    TextCentred(c, w / 2, area.top, chart.Title);
    area.top += TextHeight(c) + 4;
  }
  const bool pie = chart.ChartType == TfrxChartType::ctPie || chart.ChartType == TfrxChartType::ctDoughnut;
  // Starts from the points the data could not read; pies add their negative values. Zero values
  // are neither drawn nor counted.
  int skipped = data.skipped;
  std::vector<Slice> slices;
  std::vector<LegendEntry> legend;
  // A pie with no series takes the else branch, which has no series to list, and DrawPie then
  // returns on a zero total.
  if (pie && !data.series.empty()) {
    // A pie shows one series; a slice cannot be negative or nothing.
    for (size_t i = 0; i < data.categories.size(); ++i) {
      const std::optional<double>& v = data.series.front().values[i];
      if (!v) continue;
      if (*v > 0) {
        slices.push_back({i, *v});
        legend.push_back({data.categories[i], PaletteColor(chart.Palette, i)});
      } else if (*v < 0) {
        ++skipped;
      }
    }
  } else {
    for (size_t s = 0; s < data.series.size(); ++s)
      legend.push_back({data.series[s].title.empty() ? "Series " + std::to_string(s + 1) : data.series[s].title,
                        SeriesColor(chart, data.series[s], s)});
  }
  c.SetFont(CanvasFont(chart.Font));
  if (skipped > 0) {
    // For example "1 point not drawn: no value, not a number", or for a pie "3 points not drawn:
    // no value, not a number, or negative".
    const std::string note = std::to_string(skipped) + (skipped == 1 ? " point" : " points") +
                             " not drawn: no value, not a number" + (pie ? ", or negative" : "");
    Font font = CanvasFont(chart.Font);
    font.color = kNoteColor;
    c.SetFont(font);
    area.bottom -= TextHeight(c) + 2;
    TextCentred(c, w / 2, area.bottom + 2, note);
    // Restores the chart font, so the red colour of the note does not carry over to the legend.
    c.SetFont(CanvasFont(chart.Font));
  }
  area = DrawLegend(c, chart, legend, area);
  c.SetFont(CanvasFont(chart.Font));
  if (area.Width() < 10 || area.Height() < 10) return;
  if (pie) {
    DrawPie(c, chart, slices, area);
    return;
  }
  if (data.categories.empty()) return;
  const Plot plot = DrawAxes(c, chart, data, area);
  if (plot.area.Width() < 10 || plot.area.Height() < 10) return;
  if (chart.ChartType == TfrxChartType::ctBar || chart.ChartType == TfrxChartType::ctStackedBar) DrawBars(c, chart, data, plot);
  else DrawLinesAndAreas(c, chart, data, plot);
  // Drawn last so that the zero line lies over the bars and areas.
  Line(c, {plot.area.left, plot.Y(0)}, {plot.area.right, plot.Y(0)}, kAxisColor);  // the zero line over the bars
}

}  // namespace

// The shadow, fill and frame are drawn outside the clip. The chart itself is drawn with its origin
// at the view's top-left, by placing a translation before the existing transform.
void DrawChartView(const TfrxChartView& chart, Canvas& canvas, const RectF& r) {
  DrawShadow(canvas, chart.Frame, r);
  DrawFill(canvas, chart, r);
  canvas.Save();
  canvas.IntersectClipRect(r);
  canvas.SetTransform(Matrix::Translation(r.left, r.top).Then(canvas.Transform()));
  DrawChart(canvas, chart, ReadChartData(chart), r.Width(), r.Height());
  canvas.Restore();
  DrawFrame(canvas, chart.Frame, r);
}

}  // namespace rs::engine
