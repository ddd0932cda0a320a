#include "exports/pdf/pdf_canvas.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "exports/pdf/pdf_syntax.h"
#include "platform/fonts/font_service.h"
#include "platform/fonts/utf8.h"

namespace rs::pdf {
namespace {

constexpr double kPointsPerUnit = 0.75;  // 72 points per inch over 96 report pixels
constexpr double kKappa = 0.5522847498;  // Bézier handle length of a quarter circle
// Hatch lines lie on the 8-pixel grid of a 96-dpi device, one pixel wide, as the raster canvas
// draws them.
constexpr double kHatchStep = 8;

bool SameColor(const std::optional<Color>& a, Color b) { return a && *a == b; }

void AppendColor(std::string& out, Color c) {
  AppendOperand(out, c.r / 255.0);
  AppendOperand(out, c.g / 255.0);
  AppendOperand(out, c.b / 255.0);
}

// The mean scale of a transform: lengths (pen widths, font sizes) scale by it.
double ScaleOf(const Matrix& m) {
  const double s = std::sqrt(std::abs(m.Determinant()));
  return std::isfinite(s) ? s : 0;
}

// The clipping path of a rectangle in page space, as PagePath writes it.
std::string RectClipPath(const RectF& box) {
  std::string path;
  AppendOperand(path, box.left);
  AppendOperand(path, box.bottom);
  AppendOperand(path, box.right - box.left);
  AppendOperand(path, box.top - box.bottom);
  path += "re\nW n\n";
  return path;
}

// The first character of UTF-16 text: a surrogate pair joined, a lone surrogate U+FFFD (as the
// UTF-8 conversion reads them).
char32_t FirstCodePoint(std::u16string_view text) {
  const char32_t high = text[0];
  if (high >= 0xD800 && high < 0xDC00 && text.size() > 1 && text[1] >= 0xDC00 && text[1] < 0xE000)
    return 0x10000 + ((high - 0xD800) << 10) + (text[1] - 0xDC00);
  return high >= 0xD800 && high < 0xE000 ? 0xFFFD : high;
}

}  // namespace

// A path in page space, with its bounding box (for hatching).
class PdfCanvas::PagePath {
 public:
  explicit PagePath(const Matrix& m) : m_(m) {}

  void Move(PointF p) { Point(p, "m"); }
  void Line(PointF p) { Point(p, "l"); }
  void Curve(PointF a, PointF b, PointF c) {
    Add(m_.Map(a));
    Add(m_.Map(b));
    Add(m_.Map(c));
    text_ += "c\n";
  }
  void Close() { text_ += "h\n"; }
  void Rect(const RectF& r) {
    if (!m_.KeepsRectangles()) {
      Move({r.left, r.top});
      Line({r.right, r.top});
      Line({r.right, r.bottom});
      Line({r.left, r.bottom});
      Close();
      return;
    }
    const PointF a = m_.Map({r.left, r.top}), b = m_.Map({r.right, r.bottom});
    const double x = std::min(a.x, b.x), y = std::min(a.y, b.y);
    Add({x, y});
    Add({std::max(a.x, b.x), std::max(a.y, b.y)}, false);
    AppendOperand(text_, std::abs(b.x - a.x));
    AppendOperand(text_, std::abs(b.y - a.y));
    text_ += "re\n";
  }
  // The ellipse in `r` as four quarter curves.
  void Ellipse(const RectF& r) {
    const double cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    const double rx = r.Width() / 2, ry = r.Height() / 2, kx = rx * kKappa, ky = ry * kKappa;
    Move({cx + rx, cy});
    Curve({cx + rx, cy + ky}, {cx + kx, cy + ry}, {cx, cy + ry});
    Curve({cx - kx, cy + ry}, {cx - rx, cy + ky}, {cx - rx, cy});
    Curve({cx - rx, cy - ky}, {cx - kx, cy - ry}, {cx, cy - ry});
    Curve({cx + kx, cy - ry}, {cx + rx, cy - ky}, {cx + rx, cy});
    Close();
  }

  const std::string& Text() const { return text_; }
  bool Empty() const { return text_.empty(); }
  double Left() const { return x0_; }
  double Bottom() const { return y0_; }
  double Right() const { return x1_; }
  double Top() const { return y1_; }

 private:
  void Point(PointF p, const char* op) {
    Add(m_.Map(p));
    text_ += op;
    text_ += '\n';
  }
  void Add(PointF p, bool write = true) {
    if (write) {
      AppendOperand(text_, p.x);
      AppendOperand(text_, p.y);
    }
    if (std::isfinite(p.x) && std::isfinite(p.y)) {
      x0_ = std::min(x0_, p.x), y0_ = std::min(y0_, p.y), x1_ = std::max(x1_, p.x), y1_ = std::max(y1_, p.y);
    }
  }

  Matrix m_;
  std::string text_;
  double x0_ = 1e300, y0_ = 1e300, x1_ = -1e300, y1_ = -1e300;
};

PdfCanvas::PdfCanvas(PdfDocument& document, PdfContent& content, PdfPageResources& resources, double page_height)
    : Canvas(document.FontServices()),
      document_(document),
      content_(content),
      resources_(resources),
      page_height_(page_height) {
  // A level of its own at the bottom, so that ResetClip can take every clip of the canvas away.
  levels_.push_back(Level{});
}

PdfCanvas::~PdfCanvas() {
  for (const Level& level : levels_)
    if (level.opened) content_.Restore();
}

Matrix PdfCanvas::ToPage() const {
  return Transform().Then(Matrix{kPointsPerUnit, 0, 0, -kPointsPerUnit, 0, page_height_});
}

void PdfCanvas::PushLevel() {
  levels_.push_back(levels_.back());
  levels_.back().opened = false;
}

void PdfCanvas::OpenLevel() {
  Level& level = levels_.back();
  if (level.opened) return;
  content_.Save();
  level.opened = true;
  level.saved = paint_;
}

void PdfCanvas::PopLevel() {
  if (levels_.size() <= 1) return;
  if (levels_.back().opened) {
    content_.Restore();
    paint_ = levels_.back().saved;
  }
  levels_.pop_back();
}

void PdfCanvas::OnSave() { PushLevel(); }
void PdfCanvas::OnRestore() { PopLevel(); }

void PdfCanvas::AddClip(Clip clip) {
  Level& level = levels_.back();
  level.clips.push_back(std::move(clip));
  level.written.push_back(false);
}

void PdfCanvas::ClipFor(const std::optional<RectF>& box) {
  Level& level = levels_.back();
  for (std::size_t i = 0; i < level.clips.size(); ++i) {
    if (level.written[i]) continue;
    const std::optional<RectF>& clip = level.clips[i].box;
    if (box && clip && box->left >= clip->left && box->right <= clip->right && box->top <= clip->top &&
        box->bottom >= clip->bottom)
      continue;  // the drawing lies inside: the clip changes nothing
    OpenLevel();
    if (level.clips[i].path.empty()) level.clips[i].path = RectClipPath(*clip);
    content_.Raw(level.clips[i].path);
    level.written[i] = true;
  }
}

void PdfCanvas::IntersectClip(const std::vector<RectF>& region) {
  const Matrix m = ToPage();
  if (region.size() == 1 && m.KeepsRectangles()) {
    // Most clips are a view's box that its drawing stays inside: its path is written out only
    // when ClipFor finds something drawn across it.
    const PointF a = m.Map({region[0].left, region[0].top}), b = m.Map({region[0].right, region[0].bottom});
    if (std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(b.x) && std::isfinite(b.y)) {
      AddClip({std::string(), RectF{std::min(a.x, b.x), std::max(a.y, b.y), std::max(a.x, b.x), std::min(a.y, b.y)}});
      return;
    }
  }
  PagePath path(m);
  for (const RectF& r : region) path.Rect(r);
  if (path.Empty()) path.Rect({0, 0, 0, 0});  // an empty region shows nothing
  Clip clip{path.Text() + "W n\n", std::nullopt};
  // In page space y grows upward: the box's top is its larger y.
  if (region.size() == 1 && m.KeepsRectangles())
    clip.box = RectF{path.Left(), path.Top(), path.Right(), path.Bottom()};
  AddClip(std::move(clip));
}

void PdfCanvas::ResetClip() {
  for (auto level = levels_.rbegin(); level != levels_.rend(); ++level) {
    if (!level->opened) continue;
    content_.Restore();
    paint_ = level->saved;
    level->opened = false;
  }
  // Nothing is in force in the stream any more; what the levels below hold is written again
  // when something is drawn after they are restored.
  for (Level& level : levels_) level.written.assign(level.clips.size(), false);
  levels_.back().clips.clear();
  levels_.back().written.clear();
}

void PdfCanvas::SetFillColor(Color c) {
  PaintState& paint = paint_;
  if (SameColor(paint.fill, c)) return;
  std::string& out = content_.Text();
  AppendColor(out, c);
  out += "rg\n";
  paint.fill = c;
}

void PdfCanvas::SetStroke(const Pen& pen, double scale) {
  PaintState& paint = paint_;
  std::string op;
  if (!SameColor(paint.stroke, pen.color)) {
    AppendColor(op, pen.color);
    op += "RG\n";
    paint.stroke = pen.color;
  }
  // Width 0 is one device pixel, which is what a PDF width of 0 means too.
  const double width = pen.width > 0 ? pen.width * scale : 0;
  if (!paint.width || *paint.width != width) {
    AppendOperand(op, width);
    op += "w\n";
    paint.width = width;
  }
  const bool dashed = pen.style != PenStyle::kSolid;
  static constexpr int kCaps[] = {1, 2, 0};   // round, square, flat
  static constexpr int kJoins[] = {1, 2, 0};  // round, bevel, miter
  const int cap = dashed ? 0 : kCaps[static_cast<int>(pen.cap) % 3];
  const int join = kJoins[static_cast<int>(pen.join) % 3];
  if (paint.cap != cap) {
    AppendOperand(op, cap);
    op += "J\n";
    paint.cap = cap;
  }
  if (paint.join != join) {
    AppendOperand(op, join);
    op += "j\n";
    paint.join = join;
  }
  // Dash lengths in units of the line width, as the raster canvas draws them.
  const double u = width > 0 ? width : kPointsPerUnit;
  static constexpr double kPatterns[][7] = {{0}, {2, 3, 1}, {2, 1, 1}, {4, 3, 1, 1, 1}, {6, 3, 1, 1, 1, 1, 1}};
  const int style = static_cast<int>(pen.style);
  const double* pattern = style >= 1 && style <= 4 ? kPatterns[style] : kPatterns[0];
  std::string dash = "[";
  for (int k = 1; k <= pattern[0]; ++k) AppendOperand(dash, pattern[k] * u);
  dash += "]0 d\n";
  if (paint.dash != dash) {
    op += dash;
    paint.dash = std::move(dash);
  }
  if (!op.empty()) content_.Raw(op);
}

void PdfCanvas::FillHatch(const PagePath& path, const Brush& brush) {
  if (path.Left() > path.Right() || path.Bottom() > path.Top()) return;
  PushLevel();
  AddClip({path.Text() + "W n\n", std::nullopt});
  ClipFor(std::nullopt);
  Pen pen{brush.color, 0, PenStyle::kSolid, LineCap::kFlat, LineJoin::kMiter};
  SetStroke(pen, 1);
  // The grid in device pixels of a 96-dpi page: x = points / 0.75, y counted from the top.
  const double x0 = path.Left() / kPointsPerUnit, x1 = path.Right() / kPointsPerUnit;
  const double y0 = (page_height_ - path.Top()) / kPointsPerUnit, y1 = (page_height_ - path.Bottom()) / kPointsPerUnit;
  if (!(x1 - x0 < 1e6 && y1 - y0 < 1e6)) {  // absurd sizes: no millions of lines
    PopLevel();
    return;
  }
  std::string lines;
  auto line = [&](double ax, double ay, double bx, double by) {
    AppendOperand(lines, ax * kPointsPerUnit);
    AppendOperand(lines, page_height_ - ay * kPointsPerUnit);
    lines += "m\n";
    AppendOperand(lines, bx * kPointsPerUnit);
    AppendOperand(lines, page_height_ - by * kPointsPerUnit);
    lines += "l\n";
  };
  auto first = [](double from) { return std::floor(from / kHatchStep) * kHatchStep; };
  const bool horizontal = brush.style == BrushStyle::kHorizontal || brush.style == BrushStyle::kCross;
  const bool vertical = brush.style == BrushStyle::kVertical || brush.style == BrushStyle::kCross;
  const bool forward = brush.style == BrushStyle::kForwardDiagonal || brush.style == BrushStyle::kDiagonalCross;
  const bool backward = brush.style == BrushStyle::kBackwardDiagonal || brush.style == BrushStyle::kDiagonalCross;
  if (horizontal)
    for (double y = first(y0) + 4.5; y <= y1 + 1; y += kHatchStep) line(x0, y, x1, y);
  if (vertical)
    for (double x = first(x0) + 4.5; x <= x1 + 1; x += kHatchStep) line(x, y0, x, y1);
  // Forward diagonals fall to the right (y = x + c), backward ones rise (y = -x + c).
  if (forward)
    for (double c = first(y0 - x1) + 0.5; c <= y1 - x0 + kHatchStep; c += kHatchStep) line(x0 - 1, x0 - 1 + c, x1 + 1, x1 + 1 + c);
  if (backward)
    for (double c = first(y0 + x0) + 7.5; c <= y1 + x1 + kHatchStep; c += kHatchStep) line(x0 - 1, c - x0 + 1, x1 + 1, c - x1 - 1);
  lines += "S\n";
  content_.Raw(lines);
  PopLevel();
}

void PdfCanvas::Paint(const PagePath& path, bool fill, bool stroke) {
  const Brush& brush = CurrentBrush();
  const Pen& pen = CurrentPen();
  fill = fill && brush.style != BrushStyle::kClear && !path.Empty();
  stroke = stroke && pen.style != PenStyle::kNull && !path.Empty();
  const double scale = ScaleOf(ToPage());
  if (scale == 0) return;
  if (fill && brush.IsHatch()) {
    FillHatch(path, brush);
    fill = false;
  }
  if (!fill && !stroke) return;
  // Half the line width reaches past the path; a mitred corner up to five widths.
  const double reach = stroke ? std::max(pen.width * scale * 5, 1.0) : 0;
  ClipFor(RectF{path.Left() - reach, path.Top() + reach, path.Right() + reach, path.Bottom() - reach});
  if (fill) SetFillColor(brush.color);
  if (stroke) SetStroke(pen, scale);
  content_.Raw(path.Text());
  const bool even_odd = CurrentFillRule() == FillRule::kEvenOdd;
  if (fill && stroke) content_.Op(even_odd ? "B*" : "B");
  else if (fill) content_.Op(even_odd ? "f*" : "f");
  else content_.Op("S");
}

void PdfCanvas::DrawPolyline(std::span<const PointF> points) {
  if (points.empty()) return;
  PagePath path(ToPage());
  path.Move(points[0]);
  for (std::size_t i = 1; i < points.size(); ++i) path.Line(points[i]);
  if (points.size() == 1) path.Line(points[0]);
  Paint(path, false, true);
}

void PdfCanvas::DrawPolygon(std::span<const PointF> points) {
  if (points.empty()) return;
  PagePath path(ToPage());
  path.Move(points[0]);
  for (std::size_t i = 1; i < points.size(); ++i) path.Line(points[i]);
  path.Close();
  Paint(path, true, true);
}

void PdfCanvas::DrawRectangle(const RectF& r) {
  PagePath path(ToPage());
  path.Rect(r);
  Paint(path, true, true);
}

void PdfCanvas::DrawEllipse(const RectF& bounds) {
  PagePath path(ToPage());
  path.Ellipse(bounds);
  Paint(path, true, true);
}

void PdfCanvas::DrawArc(const RectF& bounds, double start, double sweep) {
  if (!std::isfinite(start) || !std::isfinite(sweep) || sweep == 0) return;
  sweep = std::clamp(sweep, -360.0, 360.0);
  const double cx = (bounds.left + bounds.right) / 2, cy = (bounds.top + bounds.bottom) / 2;
  const double rx = bounds.Width() / 2, ry = bounds.Height() / 2;
  // Counter-clockwise as seen on a y-down surface: the point at angle a is (cx + rx cos a, cy - ry sin a).
  auto at = [&](double a) { return PointF{cx + rx * std::cos(a), cy - ry * std::sin(a)}; };
  auto tangent = [&](double a) { return PointF{-rx * std::sin(a), -ry * std::cos(a)}; };
  const int parts = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / 90)));
  const double step = sweep / parts * M_PI / 180;
  const double k = 4.0 / 3.0 * std::tan(step / 4);
  double a = start * M_PI / 180;
  PagePath path(ToPage());
  path.Move(at(a));
  for (int i = 0; i < parts; ++i, a += step) {
    const PointF p0 = at(a), p3 = at(a + step), t0 = tangent(a), t3 = tangent(a + step);
    path.Curve({p0.x + k * t0.x, p0.y + k * t0.y}, {p3.x - k * t3.x, p3.y - k * t3.y}, p3);
  }
  Paint(path, false, true);
}

void PdfCanvas::DrawPath(const Path& path, PathPaint paint) {
  PagePath page(ToPage());
  for (const Path::Element& e : path.Elements()) {
    switch (e.verb) {
      case Path::Verb::kMove: page.Move(e.points[0]); break;
      case Path::Verb::kLine: page.Line(e.points[0]); break;
      case Path::Verb::kCurve: page.Curve(e.points[0], e.points[1], e.points[2]); break;
      case Path::Verb::kClose: page.Close(); break;
    }
  }
  Paint(page, paint != PathPaint::kStroke, paint != PathPaint::kFill);
}

void PdfCanvas::ShowImage(const PdfImage& image, const RectF& dest) {
  resources_.UseImage(image);
  const Matrix m = ToPage();
  PagePath corners(m);
  corners.Move({dest.left, dest.top});
  corners.Line({dest.right, dest.top});
  corners.Line({dest.right, dest.bottom});
  corners.Line({dest.left, dest.bottom});
  ClipFor(RectF{corners.Left(), corners.Top(), corners.Right(), corners.Bottom()});
  const double w = dest.Width(), h = dest.Height();
  // The image fills the unit square, its first row at the top: (u, v) -> (left + u w, bottom - v h).
  const PointF origin = m.Map({dest.left, dest.bottom});
  std::string op = "q\n";
  for (double v : {m.m11 * w, m.m12 * w, -m.m21 * h, -m.m22 * h, origin.x, origin.y}) AppendOperand(op, v, 4);
  op += "cm\n/Im";
  AppendInteger(op, image.index);
  op += " Do\nQ\n";
  content_.Raw(op);
}

void PdfCanvas::DrawBitmap(const RectF& dest, const Image& image) {
  if (image.Empty() || dest.Width() == 0 || dest.Height() == 0 || ScaleOf(ToPage()) == 0) return;
  ShowImage(document_.Images().AddPixels(image), dest);
}

void PdfCanvas::DrawJpeg(const RectF& dest, std::string_view jpeg, const JpegInfo& info) {
  if (dest.Width() == 0 || dest.Height() == 0 || ScaleOf(ToPage()) == 0) return;
  ShowImage(document_.Images().AddJpeg(jpeg, info), dest);
}

// The text a glyph of a run stands for: the characters of its cluster, given to the first glyph
// of the cluster (clusters are contiguous in a shaped run). Glyphs placed without their text (glyph
// indexes from a metafile) map back through the face's character map. Worked out only for glyphs
// whose text the font does not know yet, which after the first lines of a report is almost none.
class PdfCanvas::ClusterTexts {
 public:
  ClusterTexts(PdfDocument& document, const PlacedGlyphRun& run) : document_(document), run_(run) {}

  std::u16string Of(std::size_t i) {
    const auto& glyphs = run_.run.glyphs;
    if (run_.text.empty()) {
      const char32_t c = document_.CharOf(run_.run.font.face, glyphs[i].glyph);
      if (c == 0) return {};
      std::string utf8;
      AppendUtf8(utf8, c);
      return Utf8ToUtf16(utf8);
    }
    const std::uint32_t from = glyphs[i].cluster;
    const auto end = std::min<std::uint32_t>(run_.run.text_end, static_cast<std::uint32_t>(run_.text.size()));
    if (from >= end || (i > 0 && glyphs[i - 1].cluster == from)) return {};
    if (starts_.empty()) {
      for (const ShapedGlyph& g : glyphs) starts_.push_back(g.cluster);
      std::sort(starts_.begin(), starts_.end());
      starts_.erase(std::unique(starts_.begin(), starts_.end()), starts_.end());
    }
    const auto next = std::upper_bound(starts_.begin(), starts_.end(), from);
    const std::uint32_t to = next == starts_.end() ? end : std::min(*next, end);
    return Utf8ToUtf16(run_.text.substr(from, to - from));
  }

 private:
  PdfDocument& document_;
  const PlacedGlyphRun& run_;
  std::vector<std::uint32_t> starts_;
};

// Where a run's glyphs draw, in page space: the box of their outlines with a twelfth of the em
// to spare (synthetic bold widens them by a 48th, viewers' hinting moves them a little). None
// when the text is turned (the box would not be a rectangle).
std::optional<RectF> PdfCanvas::InkBox(const PlacedGlyphRun& run, const Matrix& m) const {
  if (!m.KeepsRectangles() || run.run.font.synthetic_italic) return std::nullopt;
  const double em = run.font.height;
  const PointF start = run.origins[0];
  double left = start.x, right = start.x, top = start.y, bottom = start.y;
  bool inked = false;
  for (const ShownGlyph& shown : shown_) {
    const PdfFont::Glyph& g = *shown.glyph;
    if (!g.has_ink) continue;
    const PointF o = run.origins[shown.index];
    const double l = o.x + g.ink_left * em, r = o.x + g.ink_right * em, t = o.y - g.ink_top * em, b = o.y - g.ink_bottom * em;
    if (!inked) left = l, right = r, top = t, bottom = b, inked = true;
    left = std::min(left, l), right = std::max(right, r), top = std::min(top, t), bottom = std::max(bottom, b);
  }
  const double spare = em / 12;
  const PointF a = m.Map({left - spare, top - spare}), b = m.Map({right + spare, bottom + spare});
  return RectF{std::min(a.x, b.x), std::max(a.y, b.y), std::max(a.x, b.x), std::min(a.y, b.y)};
}

// The glyphs a run shows in the embedded font, with their records: a stand-in face has other
// glyph indexes, its glyph for the characters of each cluster (a cluster's further glyphs show
// nothing there).
void PdfCanvas::CollectGlyphs(const PlacedGlyphRun& run, const std::shared_ptr<const FontFace>& embedded, PdfFont& font) {
  ClusterTexts texts(document_, run);
  const std::shared_ptr<const FontFace>& face = run.run.font.face;
  const auto& glyphs = run.run.glyphs;
  shown_.clear();
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    std::u16string text;
    std::uint32_t id = glyphs[i].glyph;
    if (embedded != face) {
      text = texts.Of(i);
      if (text.empty()) continue;
      id = embedded->GlyphOf(FirstCodePoint(text));
    }
    PdfFont::Glyph& glyph = font.Use(id);
    if (!glyph.has_text) {
      if (embedded == face) text = texts.Of(i);
      if (!text.empty()) glyph.text = std::move(text), glyph.has_text = true;
    }
    shown_.push_back({i, id, &glyph});
  }
}

void PdfCanvas::DrawGlyphRun(const PlacedGlyphRun& run, const RectF* clip) {
  const auto& glyphs = run.run.glyphs;
  if (glyphs.empty() || run.origins.size() < glyphs.size()) return;
  const Matrix m = ToPage();
  const double s = ScaleOf(m);
  const double size = run.font.height * s;
  if (!(s > 0) || !(size > 0) || !std::isfinite(size)) return;

  const std::shared_ptr<const FontFace>& embedded = document_.EmbeddableFace(run.run.font.face);
  PdfFont& font = document_.Fonts().For(embedded);
  resources_.UseFont(font);
  CollectGlyphs(run, embedded, font);

  if (clip) {
    PushLevel();
    IntersectClip({*clip});
  }
  ClipFor(InkBox(run, m));
  // Written straight into the page's content, which keeps its buffer from text to text.
  std::string& op = content_.Text();
  op += "BT\n";
  if (paint_.font != &font || paint_.font_size != size) {  // the text font is graphics state too
    AppendName(op, font.ResourceName());
    op += ' ';
    AppendOperand(op, size);
    op += "Tf\n";
    paint_.font = &font;
    paint_.font_size = size;
  }
  SetFillColor(run.font.color);
  const bool bold = run.run.font.synthetic_bold, italic = run.run.font.synthetic_italic;
  if (bold) {
    // Outlines widened by a 24th of the em, as the raster canvas emboldens them.
    SetStroke({run.font.color, size / 24 / s, PenStyle::kSolid, LineCap::kRound, LineJoin::kRound}, s);
    content_.Op("2 Tr");
  }
  // Text space: x along the run's baseline in points, y up; the shear leans synthetic italics.
  // Upright text only moves there: the text matrix starts as the identity after BT.
  const PointF origin = m.Map(run.origins[0]);
  double a = m.m11 / s, b = m.m12 / s, c = -m.m21 / s, d = -m.m22 / s;
  if (italic) c += 0.25 * a, d += 0.25 * b;
  auto rounded = [](double v) { return std::round(v * 1e4) / 1e4; };
  const bool upright = rounded(a) == 1 && rounded(b) == 0 && rounded(c) == 0 && rounded(d) == 1;
  if (!upright)
    for (double v : {a, b, c, d}) AppendOperand(op, v, 4);
  AppendOperand(op, origin.x);
  AppendOperand(op, origin.y);
  op += upright ? "Td\n" : "Tm\n";
  // Each glyph at its own place: after a glyph the pen stands at its width; the difference to
  // the next glyph's place goes into the TJ array (thousandths of the size, subtracted). A raised
  // or lowered glyph (a mark) starts a line of its own (Td moves from the last line's start).
  static const char kHex[] = "0123456789ABCDEF";
  double pen = 0, line_x = 0, line_y = 0;
  bool in_array = false;
  for (const ShownGlyph& shown : shown_) {
    const double x = s * (run.origins[shown.index].x - run.origins[0].x);
    const double y = -s * (run.origins[shown.index].y - run.origins[0].y);
    if (std::abs(y - line_y) > 1e-3) {
      if (in_array) op += ">]TJ\n";
      in_array = false;
      AppendOperand(op, x - line_x);
      AppendOperand(op, y - line_y);
      op += "Td\n";
      line_x = pen = x;
      line_y = y;
    }
    if (!in_array) {
      op += "[<";
      in_array = true;
    } else if (const double adjust = (pen - x) * 1000 / size; std::abs(adjust) >= 0.05) {
      op += '>';
      AppendNumber(op, adjust, 1);
      op += '<';
    }
    for (int shift = 12; shift >= 0; shift -= 4) op += kHex[(shown.id >> shift) & 15];
    pen = x + shown.glyph->width * size / 1000;
  }
  op += in_array ? ">]TJ\nET\n" : "ET\n";
  if (bold) content_.Op("0 Tr");
  if (clip) PopLevel();
}

}  // namespace rs::pdf
