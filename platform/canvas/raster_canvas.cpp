/*
 * Paints the Canvas drawing calls onto a Cairo ARGB32 picture. The base Canvas holds the
 * transform, pen, brush and fill rule; OnTransformChanged, OnSave and OnRestore copy its state
 * into the cairo context. Each Draw method builds a cairo path, then FillAndStroke fills it with
 * the brush (a solid colour or a hatch tile) and strokes it with the pen before clearing it. Cairo
 * keeps premultiplied colour, so ToImage divides alpha back out and DrawBitmap multiplies it in,
 * and text goes through the shared font cache under its lock.
 */
#include "platform/canvas/raster_canvas.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "platform/canvas/cairo_font_cache.h"

namespace rs {
namespace {

// The rasteriser's limit for one side of a surface.
constexpr int kMaxBitmapSide = 32767;

// Scales 8-bit channels to cairo's 0..1 range as an opaque source, so 255 becomes 1.0 and 128
// about 0.502.
void SetColor(cairo_t* cr, Color c) { cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0); }

// Cairo maps x' = xx·x + xy·y + x0 and y' = yx·x + yy·y + y0, and its init takes xx, yx, xy, yy,
// so m11, m12, m21, m22 line up with it in that order.
cairo_matrix_t ToCairo(const Matrix& m) {
  cairo_matrix_t cm;
  cairo_matrix_init(&cm, m.m11, m.m12, m.m21, m.m22, m.dx, m.dy);
  return cm;
}

// An 8 × 8 device-pixel tile with the hatch lines of GDI's hatch styles.
cairo_pattern_t* HatchPattern(cairo_t* cr, const Brush& brush) {
  cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
  cairo_t* t = cairo_create(tile);
  SetColor(t, brush.color);
  for (int i = 0; i < 8; ++i) {
    auto dot = [&](int x, int y) { cairo_rectangle(t, x, y, 1, 1); };
    switch (brush.style) {
      case BrushStyle::kHorizontal: dot(i, 4); break;
      case BrushStyle::kVertical: dot(4, i); break;
      case BrushStyle::kForwardDiagonal: dot(i, i); break;
      case BrushStyle::kBackwardDiagonal: dot(7 - i, i); break;
      case BrushStyle::kCross: dot(i, 4); dot(4, i); break;
      default: dot(i, i); dot(7 - i, i); break;
    }
  }
  cairo_fill(t);
  cairo_destroy(t);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tile);
  // The pattern holds its own reference to the tile, so the tile can be released here.
  cairo_surface_destroy(tile);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
  cairo_matrix_t ctm;
  cairo_get_matrix(cr, &ctm);  // pattern space = device space: the grid does not move with the figure
  cairo_pattern_set_matrix(pattern, &ctm);
  return pattern;
}

// Lengths are multiples of `unit`, the pen width: a dash-dot pen 2 wide gives 6 on, 2 off, 2 on, 2
// off. Solid and any other style leave n at 0, and cairo_set_dash with no entries turns dashing
// off, which stops a dash set by an earlier stroke from carrying over.
void SetDashes(cairo_t* cr, PenStyle style, double unit) {
  double d[6];
  int n = 0;
  switch (style) {
    case PenStyle::kDash: d[0] = 3 * unit; d[1] = unit; n = 2; break;
    case PenStyle::kDot: d[0] = unit; d[1] = unit; n = 2; break;
    case PenStyle::kDashDot: d[0] = 3 * unit; d[1] = d[2] = d[3] = unit; n = 4; break;
    case PenStyle::kDashDotDot: d[0] = 3 * unit; d[1] = d[2] = d[3] = d[4] = d[5] = unit; n = 6; break;
    default: break;
  }
  cairo_set_dash(cr, d, n, 0);
}

}  // namespace

RasterCanvas::RasterCanvas(FontService& fonts, int width, int height, Color background)
    : Canvas(fonts), width_(std::max(width, 1)), height_(std::max(height, 1)) {
  surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width_, height_);
  // Cairo returns an error surface rather than null on failure, so the status is checked, and that
  // surface must still be destroyed.
  if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
    // Too large for the rasteriser (over 32767 pixels a side) or for the memory left.
    cairo_surface_destroy(surface_);
    throw std::runtime_error("cannot make a picture of " + std::to_string(width_) + " x " + std::to_string(height_) +
                             " pixels");
  }
  cr_ = cairo_create(surface_);
  SetColor(cr_, background);
  cairo_paint(cr_);
  // No hinting, so glyph outlines and metrics are not snapped to the pixel grid and stay where the
  // shaper placed them.
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(cr_, options);
  cairo_font_options_destroy(options);
}

RasterCanvas::~RasterCanvas() {
  cairo_destroy(cr_);
  cairo_surface_destroy(surface_);
}

Image RasterCanvas::ToImage() const {
  // Pending drawing must reach memory before the pixel data is read directly.
  cairo_surface_flush(surface_);
  Image image(width_, height_);
  const unsigned char* data = cairo_image_surface_get_data(surface_);
  int stride = cairo_image_surface_get_stride(surface_);
  for (int y = 0; y < height_; ++y) {
    // Rows are addressed by stride, which may be wider than width × 4 bytes.
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < width_; ++x) {
      std::uint32_t p = row[x];
      std::uint32_t a = AlphaOf(p);
      // Rounded division undoes premultiplication: a = 128, c = 64 gives (16320 + 64) / 128 = 128;
      // min caps channels larger than alpha. Fully transparent and fully opaque pixels are copied
      // as they are.
      if (a != 0 && a != 255) {  // cairo stores premultiplied colour
        auto un = [a](std::uint32_t c) { return static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (c * 255 + a / 2) / a)); };
        p = Argb(static_cast<std::uint8_t>(a), un(RedOf(p)), un(GreenOf(p)), un(BlueOf(p)));
      }
      image.At(x, y) = p;
    }
  }
  return image;
}

// Replaces cairo's whole matrix with the canvas transform; the methods that change it locally put
// it back before painting.
void RasterCanvas::OnTransformChanged() {
  cairo_matrix_t m = ToCairo(Transform());
  cairo_set_matrix(cr_, &m);
}

void RasterCanvas::OnSave() { cairo_save(cr_); }

void RasterCanvas::OnRestore() {
  cairo_restore(cr_);
  // Sets cairo's matrix from Transform() again after cairo's own restore, so both agree.
  OnTransformChanged();
}

// All rectangles form one path, and with the winding rule, overlaps are not holes; the union is
// intersected with the current clip. An empty list clips everything out.
void RasterCanvas::IntersectClip(const std::vector<RectF>& region) {
  cairo_new_path(cr_);
  for (const RectF& r : region) cairo_rectangle(cr_, r.left, r.top, r.Width(), r.Height());
  cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
  cairo_clip(cr_);
}

void RasterCanvas::ResetClip() { cairo_reset_clip(cr_); }

void RasterCanvas::Fill() {
  const Brush& brush = CurrentBrush();
  // Fill and stroke keep the path, so Stroke can paint the same outline after Fill.
  cairo_set_fill_rule(cr_, CurrentFillRule() == FillRule::kNonZero ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
  if (brush.IsHatch()) {
    cairo_pattern_t* pattern = HatchPattern(cr_, brush);
    cairo_set_source(cr_, pattern);
    // cairo_set_source takes its own reference, so the pattern is released at once.
    cairo_pattern_destroy(pattern);
  } else {
    SetColor(cr_, brush.color);
  }
  cairo_fill_preserve(cr_);
}

void RasterCanvas::Stroke() {
  const Pen& pen = CurrentPen();
  double width = pen.width;
  // Maps a one-pixel device step into user units: under a scale of 0.5 the width becomes 2.
  if (width <= 0) {  // one device pixel, whatever the transform
    double dx = 1, dy = 0;
    cairo_device_to_user_distance(cr_, &dx, &dy);
    width = std::hypot(dx, dy);
  }
  cairo_set_line_width(cr_, width);
  static constexpr cairo_line_cap_t kCaps[] = {CAIRO_LINE_CAP_ROUND, CAIRO_LINE_CAP_SQUARE, CAIRO_LINE_CAP_BUTT};
  static constexpr cairo_line_join_t kJoins[] = {CAIRO_LINE_JOIN_ROUND, CAIRO_LINE_JOIN_BEVEL, CAIRO_LINE_JOIN_MITER};
  bool dashed = pen.style != PenStyle::kSolid;
  // The modulo keeps any enum value inside the tables; dashed pens get butt caps so caps do not
  // lengthen each dash.
  cairo_set_line_cap(cr_, dashed ? CAIRO_LINE_CAP_BUTT : kCaps[static_cast<int>(pen.cap) % 3]);
  cairo_set_line_join(cr_, kJoins[static_cast<int>(pen.join) % 3]);
  SetDashes(cr_, pen.style, width);
  SetColor(cr_, pen.color);
  cairo_stroke_preserve(cr_);
}

// A clear brush skips the fill and a null pen the stroke; the path is cleared afterwards because
// Fill and Stroke preserve it.
void RasterCanvas::FillAndStroke(bool fill, bool stroke) {
  if (fill && CurrentBrush().style != BrushStyle::kClear) Fill();
  if (stroke && CurrentPen().style != PenStyle::kNull) Stroke();
  cairo_new_path(cr_);
}

void RasterCanvas::DrawPolyline(std::span<const PointF> points) {
  if (points.empty()) return;
  cairo_new_path(cr_);
  // With no current point, the first cairo_line_to acts as a move, starting the figure.
  for (const PointF& p : points) cairo_line_to(cr_, p.x, p.y);
  FillAndStroke(false, true);
}

void RasterCanvas::DrawPolygon(std::span<const PointF> points) {
  if (points.empty()) return;
  cairo_new_path(cr_);
  for (const PointF& p : points) cairo_line_to(cr_, p.x, p.y);
  cairo_close_path(cr_);
  FillAndStroke(true, true);
}

void RasterCanvas::DrawRectangle(const RectF& r) {
  cairo_new_path(cr_);
  cairo_rectangle(cr_, r.left, r.top, r.Width(), r.Height());
  FillAndStroke(true, true);
}

// Cairo flattens an arc into segments by its size on the surface, so an absurd ellipse (a
// damaged report) would take practically forever; beyond a million units it is far off any
// surface anyway, and is held there.
void RasterCanvas::AddEllipse(const RectF& b) {
  static constexpr double kFar = 1e6;
  const auto hold = [](double v, double low) { return std::isfinite(v) ? std::clamp(v, low, kFar) : low; };
  // A non-finite or distant centre is held at ±1e6: a centre at 5e7 lands at 1e6.
  cairo_translate(cr_, hold((b.left + b.right) / 2, -kFar), hold((b.top + b.bottom) / 2, -kFar));
  // The radius floor of 1e-9 keeps the matrix invertible for a flat ellipse, which cairo requires.
  cairo_scale(cr_, hold(std::abs(b.Width()) / 2, 1e-9), hold(std::abs(b.Height()) / 2, 1e-9));
}

// Draws a unit circle in a translated, scaled space; the matrix is restored before painting so the
// pen width is not stretched with the ellipse, while the path keeps its shape.
void RasterCanvas::DrawEllipse(const RectF& bounds) {
  cairo_matrix_t saved;
  cairo_get_matrix(cr_, &saved);
  cairo_new_path(cr_);
  AddEllipse(bounds);
  cairo_arc(cr_, 0, 0, 1, 0, 2 * M_PI);
  cairo_close_path(cr_);
  cairo_set_matrix(cr_, &saved);
  FillAndStroke(true, true);
}

void RasterCanvas::DrawArc(const RectF& bounds, double start, double sweep) {
  cairo_matrix_t saved;
  cairo_get_matrix(cr_, &saved);
  cairo_new_path(cr_);
  AddEllipse(bounds);
  // Counter-clockwise on a y-down surface is decreasing cairo angle.
  double a0 = -start * M_PI / 180, a1 = -(start + sweep) * M_PI / 180;
  if (sweep >= 0) cairo_arc_negative(cr_, 0, 0, 1, a0, a1);
  else cairo_arc(cr_, 0, 0, 1, a0, a1);
  cairo_set_matrix(cr_, &saved);
  FillAndStroke(false, true);
}

void RasterCanvas::DrawPath(const Path& path, PathPaint paint) {
  cairo_new_path(cr_);
  for (const Path::Element& e : path.Elements()) {
    switch (e.verb) {
      case Path::Verb::kMove: cairo_move_to(cr_, e.points[0].x, e.points[0].y); break;
      case Path::Verb::kLine: cairo_line_to(cr_, e.points[0].x, e.points[0].y); break;
      case Path::Verb::kCurve:
        cairo_curve_to(cr_, e.points[0].x, e.points[0].y, e.points[1].x, e.points[1].y, e.points[2].x, e.points[2].y);
        break;
      case Path::Verb::kClose: cairo_close_path(cr_); break;
    }
  }
  FillAndStroke(paint != PathPaint::kStroke, paint != PathPaint::kFill);
}

void RasterCanvas::DrawBitmap(const RectF& dest, const Image& image) {
  if (image.Empty() || dest.Width() == 0 || dest.Height() == 0) return;
  // A picture wider or taller than the rasteriser takes is sampled down to fit first; drawn on
  // a page it is scaled down anyway.
  const int step = (std::max(image.width, image.height) + kMaxBitmapSide - 1) / kMaxBitmapSide;
  const int width = (image.width + step - 1) / step, height = (image.height + step - 1) / step;
  cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(picture) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(picture);
    throw std::runtime_error("cannot draw a picture of " + std::to_string(image.width) + " x " +
                             std::to_string(image.height) + " pixels");
  }
  unsigned char* data = cairo_image_surface_get_data(picture);
  int stride = cairo_image_surface_get_stride(picture);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < width; ++x) {
      std::uint32_t p = image.At(x * step, y * step);
      std::uint32_t a = AlphaOf(p);
      // Premultiplies with rounding; opaque pixels are copied as they are.
      auto pre = [a](std::uint32_t c) { return static_cast<std::uint8_t>((c * a + 127) / 255); };
      row[x] = a == 255 ? p : Argb(static_cast<std::uint8_t>(a), pre(RedOf(p)), pre(GreenOf(p)), pre(BlueOf(p)));
    }
  }
  // Tells cairo the data was written directly, so cached copies are dropped.
  cairo_surface_mark_dirty(picture);
  cairo_save(cr_);
  cairo_translate(cr_, dest.left, dest.top);
  // Maps picture pixels onto `dest`; a negative width or height flips the picture.
  cairo_scale(cr_, dest.Width() / width, dest.Height() / height);
  cairo_set_source_surface(cr_, picture, 0, 0);
  // PAD repeats the edge pixels under filtering, so borders do not fade into transparency.
  cairo_pattern_set_extend(cairo_get_source(cr_), CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_GOOD);
  cairo_rectangle(cr_, 0, 0, width, height);
  cairo_fill(cr_);
  cairo_restore(cr_);
  cairo_surface_destroy(picture);
}

void RasterCanvas::DrawGlyphRun(const PlacedGlyphRun& run, const RectF* clip) {
  std::vector<cairo_glyph_t> glyphs(run.run.glyphs.size());
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    glyphs[i] = {run.run.glyphs[i].glyph, run.origins[i].x, run.origins[i].y};
  }
  // From setting the face to the restore that drops this context's scaled font (see
  // cairo_font_cache.h); the glyphs above were placed without the lock.
  auto lock = CairoTextLock();
  cairo_save(cr_);
  // The clip lies inside the save and goes with the restore, so it affects only this run.
  if (clip) {
    cairo_new_path(cr_);
    cairo_rectangle(cr_, clip->left, clip->top, clip->Width(), clip->Height());
    cairo_clip(cr_);
  }
  cairo_set_font_face(cr_, CairoFontFaceFor(run.run.font));
  // The font size is the run's height in canvas units, i.e. pixels.
  cairo_set_font_size(cr_, run.font.height);
  SetColor(cr_, run.font.color);
  cairo_show_glyphs(cr_, glyphs.data(), static_cast<int>(glyphs.size()));
  cairo_restore(cr_);
}

}  // namespace rs
