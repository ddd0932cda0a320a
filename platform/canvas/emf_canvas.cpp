/*
 * Records canvas drawing as EMF records through writer_. User units become logical units by
 * multiplying by K, and the mapping mode set in the constructor scales them back, so one canvas
 * unit is one device pixel of a 96-per-inch reference device. Pens, brushes and fonts get one
 * object handle per distinct key, which is then reused; selected_ mirrors what the recording has
 * selected, transform and fill rule included, so records are emitted only on change, and it is
 * pushed and popped together with SaveDc and RestoreDc. DeviceBounds collects the extent of all
 * drawing for the header that Finish writes.
 */
#include "platform/canvas/emf_canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/canvas/emf_records.h"
#include "platform/fonts/font_service.h"
#include "platform/fonts/utf8.h"
#include "platform/image/dib.h"

namespace rs {
namespace {

constexpr double K = EmfCanvas::kLogicalPerUnit;

std::int32_t Round(double v) {
  // Clamped so that coordinates far outside the 32-bit range saturate instead of overflowing the
  // cast.
  return static_cast<std::int32_t>(std::clamp(std::lround(v), static_cast<long>(INT32_MIN), static_cast<long>(INT32_MAX)));
}

// Difference of two logical coordinates, kept inside 32 bits when the points lie far apart.
std::int32_t Delta(std::int32_t to, std::int32_t from) {
  // The difference is taken in 64 bits: to = INT32_MAX and from = -10 give INT32_MAX, not a
  // wrapped negative value.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{to} - from, INT32_MIN, INT32_MAX));
}

bool SameMatrix(const Matrix& a, const Matrix& b) {
  return a.m11 == b.m11 && a.m12 == b.m12 && a.m21 == b.m21 && a.m22 == b.m22 && a.dx == b.dx && a.dy == b.dy;
}

std::uint32_t PenStyleBits(const Pen& pen) {
  if (pen.style == PenStyle::kNull) return emf::kPsNull;
  // The style stays in the low bits, the cap moves to bits 8 and up and the join to bits 12 and
  // up: kDash with a flat cap and a miter join gives 0x2201.
  std::uint32_t bits = static_cast<std::uint32_t>(pen.style) | (static_cast<std::uint32_t>(pen.cap) << 8) |
                       (static_cast<std::uint32_t>(pen.join) << 12);
  // Only a positive width makes a geometric pen; width 0 stays cosmetic, one device pixel wide.
  return pen.width > 0 ? bits | emf::kPsGeometric : bits;
}

}  // namespace

EmfCanvas::EmfCanvas(FontService& fonts, double width, double height, const Options& options)
    : Canvas(fonts),
      writer_(RectL{0, 0, Round(width * 2540 / 96), Round(height * 2540 / 96)}, PointL{1920, 960}, PointL{508, 254},
              Utf8ToUtf16(options.description)),
      options_(options) {
  // 1920 × 960 pixels on 508 × 254 mm: a reference device of exactly 96 pixels per inch.
  writer_.SetMapMode(emf::kMmAnisotropic);
  // A window of 1000·K logical units over a viewport of 1000 device units makes K logical units
  // one device pixel, so coordinates keep a precision of 1/K pixel.
  writer_.SetWindowExtEx({Round(1000 * K), Round(1000 * K)});
  writer_.SetViewportExtEx({1000, 1000});
  writer_.SetBkMode(emf::kTransparent);
  writer_.SetTextAlign(emf::kTaBaseline);
  writer_.SetPolyFillMode(emf::kAlternate);
  writer_.SetTextColor(0);
}

EmfCanvas::~EmfCanvas() = default;

std::string EmfCanvas::Finish() {
  finished_ = true;
  // Stays the empty rectangle {0, 0, -1, -1} when no drawing has widened the bounds.
  RectL bounds{0, 0, -1, -1};
  if (max_x_ >= min_x_) {
    bounds = {Round(std::floor(min_x_)), Round(std::floor(min_y_)), Round(std::ceil(max_x_)), Round(std::ceil(max_y_))};
  }
  // The handle count is clamped to the header's 16-bit field.
  return writer_.Finish(bounds, static_cast<std::uint16_t>(std::min<std::uint32_t>(next_handle_, 0xFFFF)));
}

PointL EmfCanvas::Logical(PointF p) const { return {Round(p.x * K), Round(p.y * K)}; }

RectL EmfCanvas::LogicalRect(const RectF& r) const {
  PointL a = Logical({r.left, r.top}), b = Logical({r.right, r.bottom});
  return {a.x, a.y, b.x, b.y};
}

RectL EmfCanvas::DeviceBounds(std::span<const PointF> points) {
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  for (PointF p : points) {
    PointF d = Transform().Map(p);
    x0 = std::min(x0, d.x), y0 = std::min(y0, d.y), x1 = std::max(x1, d.x), y1 = std::max(y1, d.y);
  }
  // With no points, an empty rectangle is returned and the overall bounds are left unchanged.
  if (points.empty()) return {0, 0, -1, -1};
  // The overall bounds are kept in device units, that is, after the transform and before scaling
  // by K.
  min_x_ = std::min(min_x_, x0), min_y_ = std::min(min_y_, y0), max_x_ = std::max(max_x_, x1), max_y_ = std::max(max_y_, y1);
  return {Round(std::floor(x0)), Round(std::floor(y0)), Round(std::ceil(x1)), Round(std::ceil(y1))};
}

void EmfCanvas::PrepareTransform() {
  const Matrix& m = Transform();
  // Matrices are compared exactly; when nothing has changed, no record is written.
  if (SameMatrix(m, selected_.transform)) return;
  // Only the translation is scaled by K: logical units are K per user unit on both sides of the
  // transform, so its linear part stays as it is.
  writer_.SetWorldTransform({m.m11, m.m12, m.m21, m.m22, m.dx * K, m.dy * K});
  selected_.transform = m;
}

void EmfCanvas::SelectPen(const Pen& pen) {
  std::uint32_t style = PenStyleBits(pen);
  std::uint32_t width = pen.width > 0 ? static_cast<std::uint32_t>(Round(pen.width * K)) : 1;
  auto key = std::make_tuple(style, width, pen.color.ToColorRef());
  // try_emplace creates a handle only for a key not seen before: two lines drawn with the same pen
  // give one ExtCreatePen record and one handle.
  auto [it, created] = pens_.try_emplace(key, next_handle_);
  if (created) writer_.ExtCreatePen(next_handle_++, style, width, pen.color.ToColorRef());
  if (selected_.pen != it->second) writer_.SelectObject(it->second);
  selected_.pen = it->second;
}

void EmfCanvas::SelectBrush(const Brush& brush) {
  std::uint32_t style = brush.style == BrushStyle::kClear ? emf::kBsNull
                        : brush.IsHatch()                  ? emf::kBsHatched
                                                           : emf::kBsSolid;
  // The hatch index is the BrushStyle value itself, since those values equal the GDI hatch styles.
  std::uint32_t hatch = brush.IsHatch() ? static_cast<std::uint32_t>(brush.style) : 0;
  auto key = std::make_tuple(style, brush.color.ToColorRef(), hatch);
  auto [it, created] = brushes_.try_emplace(key, next_handle_);
  if (created) writer_.CreateBrushIndirect(next_handle_++, style, brush.color.ToColorRef(), hatch);
  if (selected_.brush != it->second) writer_.SelectObject(it->second);
  selected_.brush = it->second;
}

void EmfCanvas::PrepareStroke() {
  PrepareTransform();
  SelectPen(CurrentPen());
}

void EmfCanvas::PrepareFill() {
  // A fill also selects the pen, because closed figures are filled and then outlined.
  PrepareStroke();
  SelectBrush(CurrentBrush());
  if (selected_.fill_rule != CurrentFillRule()) {
    writer_.SetPolyFillMode(CurrentFillRule() == FillRule::kNonZero ? emf::kWinding : emf::kAlternate);
    selected_.fill_rule = CurrentFillRule();
  }
}

void EmfCanvas::OnSave() {
  writer_.SaveDc();
  // selected_ is pushed with SaveDc so that, after RestoreDc(-1), the mirror matches what the
  // recording reverts to; otherwise a needed SelectObject could be skipped.
  saved_.push_back(selected_);
}

void EmfCanvas::OnRestore() {
  if (saved_.empty()) return;
  writer_.RestoreDc(-1);
  selected_ = saved_.back();
  saved_.pop_back();
}

void EmfCanvas::IntersectClip(const std::vector<RectF>& region) {
  // A single rectangle under a transform that keeps rectangles is clipped in logical units, under
  // the world transform that PrepareTransform brings up to date. Any other region uses, for each
  // rectangle, the device-space box around its four mapped corners, intersected as one region.
  if (region.size() == 1 && Transform().KeepsRectangles()) {
    PrepareTransform();
    writer_.IntersectClipRect(LogicalRect(region[0]));
    return;
  }
  std::vector<RectL> device;
  for (const RectF& r : region) {
    PointF corners[] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (PointF c : corners) {
      PointF d = Transform().Map(c);
      x0 = std::min(x0, d.x), y0 = std::min(y0, d.y), x1 = std::max(x1, d.x), y1 = std::max(y1, d.y);
    }
    device.push_back({Round(x0), Round(y0), Round(x1), Round(y1)});
  }
  writer_.ExtSelectClipRgn(emf::kRgnAnd, device);
}

// RGN_COPY with an empty rectangle list removes the clip altogether.
void EmfCanvas::ResetClip() { writer_.ExtSelectClipRgn(emf::kRgnCopy, {}); }

void EmfCanvas::DrawPolyline(std::span<const PointF> points) {
  if (points.empty()) return;
  PrepareStroke();
  std::vector<PointL> logical;
  for (PointF p : points) logical.push_back(Logical(p));
  writer_.Poly(emf::kPolyline, emf::kPolyline16, logical, DeviceBounds(points));
}

void EmfCanvas::DrawPolygon(std::span<const PointF> points) {
  if (points.empty()) return;
  PrepareFill();
  std::vector<PointL> logical;
  for (PointF p : points) logical.push_back(Logical(p));
  writer_.Poly(emf::kPolygon, emf::kPolygon16, logical, DeviceBounds(points));
}

void EmfCanvas::DrawRectangle(const RectF& r) {
  PrepareFill();
  // All four corners are passed, because under a rotation any corner can be the extreme one.
  DeviceBounds(std::vector<PointF>{{r.left, r.top}, {r.right, r.bottom}, {r.left, r.bottom}, {r.right, r.top}});
  writer_.Rectangle(LogicalRect(r));
}

void EmfCanvas::DrawEllipse(const RectF& bounds) {
  PrepareFill();
  DeviceBounds(std::vector<PointF>{{bounds.left, bounds.top}, {bounds.right, bounds.bottom},
                                   {bounds.left, bounds.bottom}, {bounds.right, bounds.top}});
  writer_.Ellipse(LogicalRect(bounds));
}

void EmfCanvas::DrawArc(const RectF& bounds, double start, double sweep) {
  PrepareStroke();
  DeviceBounds(std::vector<PointF>{{bounds.left, bounds.top}, {bounds.right, bounds.bottom},
                                   {bounds.left, bounds.bottom}, {bounds.right, bounds.top}});
  // A sweep of 360 degrees or more is recorded as an unfilled ellipse; selecting the clear brush
  // also updates selected_, so the next fill reselects its own brush.
  if (std::abs(sweep) >= 360) {
    SelectBrush({kWhite, BrushStyle::kClear});
    writer_.Ellipse(LogicalRect(bounds));
    return;
  }
  // Start 90 with sweep -45 becomes start 45 with sweep 45, the same arc.
  if (sweep < 0) {  // GDI draws counter-clockwise: the same arc, from its other end
    start += sweep;
    sweep = -sweep;
  }
  double cx = (bounds.left + bounds.right) / 2, cy = (bounds.top + bounds.bottom) / 2;
  double rx = bounds.Width() / 2, ry = bounds.Height() / 2;
  auto radial = [&](double degrees) {
    double r = degrees * M_PI / 180;
    // The y term is subtracted so that angles run counter-clockwise on screen: 90 degrees gives
    // the top centre (cx, cy - ry).
    return Logical({cx + rx * std::cos(r), cy - ry * std::sin(r)});
  };
  writer_.Arc(LogicalRect(bounds), radial(start), radial(start + sweep));
}

void EmfCanvas::AddPathElements(const Path& path) {
  const auto& elements = path.Elements();
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const Path::Element& e = elements[i];
    switch (e.verb) {
      case Path::Verb::kMove: writer_.MoveToEx(Logical(e.points[0])); break;
      case Path::Verb::kLine: writer_.LineTo(Logical(e.points[0])); break;
      case Path::Verb::kClose: writer_.CloseFigure(); break;
      case Path::Verb::kCurve: {
        std::vector<PointL> points;
        std::vector<PointF> all;
        // Consecutive curve elements are gathered into one PolyBezierTo record.
        for (; i < elements.size() && elements[i].verb == Path::Verb::kCurve; ++i) {
          for (PointF p : elements[i].points) {
            points.push_back(Logical(p));
            all.push_back(p);
          }
        }
        // Undoes the inner loop's step past the last curve, since the outer loop increments i
        // again.
        --i;
        writer_.Poly(emf::kPolyBezierTo, emf::kPolyBezierTo16, points, DeviceBounds(all));
        break;
      }
    }
  }
}

void EmfCanvas::DrawPath(const Path& path, PathPaint paint) {
  if (path.Empty()) return;
  if (paint == PathPaint::kStroke) PrepareStroke(); else PrepareFill();
  std::vector<PointF> all;
  for (const Path::Element& e : path.Elements()) {
    // Bounds are taken from every point before the path records are written; close elements add no
    // points.
    if (e.verb == Path::Verb::kMove || e.verb == Path::Verb::kLine) all.push_back(e.points[0]);
    if (e.verb == Path::Verb::kCurve) all.insert(all.end(), std::begin(e.points), std::end(e.points));
  }
  RectL bounds = DeviceBounds(all);
  writer_.BeginPath();
  AddPathElements(path);
  writer_.EndPath();
  if (paint == PathPaint::kStroke) writer_.StrokePath(bounds);
  else if (paint == PathPaint::kFill) writer_.FillPath(bounds);
  else writer_.StrokeAndFillPath(bounds);
}

void EmfCanvas::DrawBitmap(const RectF& dest, const Image& image) {
  if (image.Empty()) return;
  PrepareTransform();
  RectL bounds = DeviceBounds(std::vector<PointF>{{dest.left, dest.top}, {dest.right, dest.bottom},
                                                  {dest.left, dest.bottom}, {dest.right, dest.top}});
  // The picture is converted to a 24-bit DIB; the source size is the whole image.
  Dib dib = DibFromImage(image, 24);
  writer_.StretchDiBits(bounds, LogicalRect(dest), image.width, image.height, dib.InfoHeader(), dib.bits);
}

void EmfCanvas::SelectFont(const PlacedGlyphRun& run) {
  const Font& font = run.font;
  std::string name = run.run.font.face->FamilyName();
  // Character mode keeps the requested family only when it resolves to the face the run was shaped
  // with; fallback runs keep the actual face's family name.
  if (options_.text_mode == TextMode::kCharacters && Fonts().Resolve(font.Request()).face == run.run.font.face) {
    name = font.family;  // readers with other fonts map the name the report asked for
  }
  LogFont log;
  // A negative LOGFONT height asks for the em height instead of the cell height.
  log.height = -Round(font.height * K);
  log.weight = font.bold ? 700 : 400;
  log.italic = font.italic;
  log.charset = font.charset;
  log.face_name = Utf8ToUtf16(name);
  FontKey key{name, log.height, log.weight, log.italic, log.charset};
  auto [it, created] = fonts_.try_emplace(key, next_handle_);
  if (created) writer_.ExtCreateFontIndirectW(next_handle_++, log);
  if (selected_.font != it->second) writer_.SelectObject(it->second);
  selected_.font = it->second;
  if (selected_.text_color != font.color.ToColorRef()) {
    writer_.SetTextColor(font.color.ToColorRef());
    selected_.text_color = font.color.ToColorRef();
  }
}

void EmfCanvas::DrawGlyphRun(const PlacedGlyphRun& run, const RectF* clip) {
  PrepareTransform();
  SelectFont(run);
  const auto& glyphs = run.run.glyphs;
  double em = run.font.height;
  // A rough box for the run: one em above the baseline down to a third of an em below it, as wide
  // as the run.
  RectL bounds = DeviceBounds(std::vector<PointF>{{run.start.x, run.start.y - em}, {run.start.x + run.run.width, run.start.y + em / 3}});
  std::uint32_t options = clip ? std::uint32_t{emf::kEtoClipped} : 0u;
  RectL clip_rect = clip ? LogicalRect(*clip) : RectL{};
  std::vector<std::int32_t> dx;
  double end_x = run.start.x + run.run.width;

  // Each glyph's dx is the distance to the next origin, and the last glyph's distance runs to the
  // end of the run: origins at 100 and 172 with the end at 240 give {72, 68}. Any vertical offset
  // switches to dx, dy pairs with ETO_PDY.
  if (options_.text_mode == TextMode::kGlyphIndices) {
    bool vertical = std::any_of(glyphs.begin(), glyphs.end(), [](const ShapedGlyph& g) { return g.y_offset != 0; });
    std::u16string ids;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
      ids += static_cast<char16_t>(glyphs[i].glyph);
      PointL here = Logical(run.origins[i]);
      PointL next = i + 1 < glyphs.size() ? Logical(run.origins[i + 1]) : Logical({end_x, run.start.y});
      dx.push_back(Delta(next.x, here.x));
      if (vertical) dx.push_back(Delta(next.y, here.y));
    }
    options |= emf::kEtoGlyphIndex;
    if (vertical) options |= emf::kEtoPdy;
    writer_.ExtTextOutW(bounds, Logical(run.origins[0]), options, clip_rect, ids, dx);
    return;
  }
  // Characters in display order, each advanced by the glyphs of its cluster.
  DecodedText chars = DecodeUtf8(run.text.substr(run.run.text_begin, run.run.text_end - run.run.text_begin));
  std::vector<double> advance(chars.chars.size(), 0);
  for (const ShapedGlyph& g : glyphs) {
    // Maps a glyph's cluster, a byte offset in the line, to a character: with offsets {0, 1, 3}, a
    // relative cluster of 2 finds 3 at index 2, so character 1. The max clamps clusters that lie
    // before the first offset.
    auto at = std::upper_bound(chars.offsets.begin(), chars.offsets.end(), g.cluster - run.run.text_begin);
    advance[static_cast<std::size_t>(std::max<std::ptrdiff_t>(at - chars.offsets.begin() - 1, 0))] += g.x_advance;
  }
  std::vector<std::size_t> order(chars.chars.size());
  // Right-to-left runs are reversed so that characters go out left to right, in display order.
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = run.run.right_to_left ? order.size() - 1 - i : i;
  std::u16string text;
  double pen = run.start.x;
  for (std::size_t i : order) {
    std::string one;
    AppendUtf8(one, chars.chars[i]);
    std::u16string units = Utf8ToUtf16(one);
    // Each dx is the difference of two rounded absolute positions, so rounding errors do not build
    // up along the line.
    std::int32_t from = Logical({pen, 0}).x;
    pen += advance[i];
    dx.push_back(Delta(Logical({pen, 0}).x, from));
    // A character outside the BMP takes two UTF-16 units; the second gets dx 0, so the whole
    // advance stays with the first.
    for (std::size_t extra = 1; extra < units.size(); ++extra) dx.push_back(0);
    text += units;
  }
  // The text starts at the run's start, while glyph-index mode starts at the first glyph's origin.
  writer_.ExtTextOutW(bounds, Logical(run.start), options, clip_rect, text, dx);
}

}  // namespace rs
