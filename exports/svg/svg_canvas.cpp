/*
 * Renders canvas drawing calls as SVG markup, appending one element per call to a string. Shapes,
 * paths and clip regions are mapped point by point through the canvas transform. Where a transform
 * would deform an upright rectangle, ellipse, picture or text, the shape is rebuilt as a polygon
 * or path, or the element keeps a normalised matrix from PlacementOf. Each element's fill, stroke
 * and font go through StyleClass into the shared TfrxCSS registry, and the element carries the
 * returned class. Definitions an element needs, such as hatch patterns and clip paths, are
 * appended before it. The clip in force is an id in clip_id_, stacked by OnSave and OnRestore.
 */
#include "exports/svg/svg_canvas.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "platform/text/base64.h"
#include "exports/html5/css.h"
#include "exports/html5/html5_values.h"
#include "exports/html5/svg_defs.h"
#include "platform/fonts/glyph_outline.h"
#include "platform/fonts/font_face.h"
#include "platform/fonts/font_metrics.h"
#include "platform/fonts/utf8.h"
#include "platform/image/encoders.h"
#include "platform/image/image.h"
#include "platform/text/number_text.h"
#include "platform/text/xml_escape.h"

namespace rs::engine {
namespace {

// Coordinates beyond this are no picture anyone can see; keeping them finite and short keeps the
// markup readable by every SVG reader.
constexpr double kFar = 1e9;

// Non-finite values become 0 and others are held within ±kFar before formatting, so the markup
// never holds inf or nan.
void AppendNumber(std::string& out, double v) {
  AppendCompact(out, std::isfinite(v) ? std::clamp(v, -kFar, kFar) : 0.0, 3);
}

std::string Number(double v) {
  std::string out;
  AppendNumber(out, v);
  return out;
}

std::string ColorName(Color c) { return HTMLColor(c.ToColorRef()); }

// Rectangles stay upright rectangles with their corners in the same order.
bool KeepsUpright(const Matrix& m) { return m.m12 == 0 && m.m21 == 0 && m.m11 > 0 && m.m22 > 0; }

// How an element with coordinates of its own (text, a picture) is written under a transform:
// in page units when the transform only moves and scales about alike both ways; otherwise in
// the element's units times the transform's size, the rest of the transform (a turn, a mirror,
// a shear) kept as a matrix on the element, so that numbers and font sizes stay page-sized.
struct Placement {
  bool page_units = true;
  double scale = 1;  // size of the transform: the square root of its area factor
  Matrix rest;
};

// Example: a uniform scale of 2 has area factor 4, so scale 2 in page units. A 90° turn scaled by
// 2 (m11 0, m12 2, m21 -2, m22 0) also gives scale 2, but rest becomes {0, 1, -1, 0, dx, dy}. Only
// the linear part is divided, since the element's own coordinates are multiplied by the scale
// before rest applies. Scales of 2 and 3 differ by more than 2%, so they take the matrix path too,
// with scale √6 ≈ 2.449.
Placement PlacementOf(const Matrix& m) {
  double scale = std::sqrt(std::abs(m.Determinant()));
  // A zero-area or non-finite transform falls back to 1, keeping the divisions below finite.
  if (!std::isfinite(scale) || scale <= 0) scale = 1;
  if (m.m12 == 0 && m.m21 == 0 && m.m11 > 0 && m.m22 > 0 && std::abs(m.m11 / m.m22 - 1) < 0.02) return {true, scale, {}};
  return {false, scale, {m.m11 / scale, m.m12 / scale, m.m21 / scale, m.m22 / scale, m.dx, m.dy}};
}

// The six values go in the order SVG's matrix(a b c d e f) takes them; the loop leaves a trailing
// blank, which the closing parenthesis replaces.
std::string MatrixAttribute(const Matrix& m) {
  std::string out = " transform=\"matrix(";
  for (double v : {m.m11, m.m12, m.m21, m.m22, m.dx, m.dy}) {
    AppendNumber(out, v);
    out += ' ';
  }
  out.back() = ')';
  return out + "\"";
}

// Four cubic curves per full turn: the arc from `start` over `sweep` degrees (counter-clockwise
// on a y-down surface, as Canvas::DrawArc takes them) of the ellipse in `box`.
void AddArc(Path& path, const RectF& box, double start, double sweep, bool move) {
  const double cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
  const double rx = box.Width() / 2, ry = box.Height() / 2;
  auto at = [&](double degrees) {
    const double r = degrees * M_PI / 180;
    return PointF{cx + rx * std::cos(r), cy - ry * std::sin(r)};
  };
  // Each piece is at most a quarter turn: 360° gives four pieces, and 100° gives two of 50°. The
  // 1e-9 keeps an exact 90° from rounding up to two pieces, and max keeps at least one.
  const int pieces = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / 90 - 1e-9)));
  const double step = sweep / pieces;
  // This is the cubic control distance for an arc of `step` degrees as a fraction of the radius,
  // about 0.5523 for 90°.
  const double k = 4.0 / 3.0 * std::tan(step * M_PI / 180 / 4);
  // With move false the first curve starts from the path's current point, which must then be the
  // arc's start.
  if (move) path.MoveTo(at(start));
  for (int i = 0; i < pieces; ++i) {
    const double a = (start + step * i) * M_PI / 180, b = (start + step * (i + 1)) * M_PI / 180;
    const PointF p0 = at(start + step * i), p3 = at(start + step * (i + 1));
    // Tangents of the parametric ellipse (x = cx + rx cos t, y = cy - ry sin t).
    const PointF c1{p0.x - k * rx * std::sin(a), p0.y - k * ry * std::cos(a)};
    const PointF c2{p3.x + k * rx * std::sin(b), p3.y + k * ry * std::cos(b)};
    path.CurveTo(c1, c2, p3);
  }
}

std::string GenericFamily(const FontFace& face) {
  const std::uint32_t flags = face.Metrics().flags;
  // Fixed pitch is tested first, so a fixed-pitch serif face maps to monospace.
  if (flags & kFontFixedPitch) return "monospace";
  if (flags & kFontSerif) return "serif";
  return "sans-serif";
}

// Text for an SVG text element: every character stays one character (the positions are given
// per character), control characters become blanks.
void AppendSvgText(std::string& out, char32_t c) {
  // Control characters become blanks, and U+FFFE, U+FFFF and surrogate code points become U+FFFD,
  // which XML can carry. Replacing rather than dropping keeps one character per x position.
  if (c < 32 || c == 0x7F) c = U' ';
  if (c == 0xFFFE || c == 0xFFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  std::string one;
  AppendUtf8(one, c);
  AppendXmlText(out, one);
}

}  // namespace

SvgCanvas::SvgCanvas(FontService& fonts, TfrxCSS& css, const Options& options)
    : Canvas(fonts), css_(css), options_(options) {}

// The text is appended at once, so a definition written while an element's attributes are built (a
// hatch pattern) lands before that element.
void SvgCanvas::Element(std::string_view text) {
  out_.append(text);
  if (options_.formatted) out_ += "\r\n";
}

void SvgCanvas::AppendPoint(std::string& out, PointF p) const {
  const PointF d = Transform().Map(p);
  AppendNumber(out, d.x);
  out += ',';
  AppendNumber(out, d.y);
}

// Lengths scale by the square root of the transform's area factor: under scales of 2 and 3, a
// width of 1 becomes about 2.449.
double SvgCanvas::DeviceLength(double length) const {
  return length * std::sqrt(std::abs(Transform().Determinant()));
}

// A clear brush gives none and a solid brush its colour; a hatch brush writes a new pattern
// definition on each call and returns a reference to it.
std::string SvgCanvas::FillValue() {
  const Brush& brush = CurrentBrush();
  if (brush.style == BrushStyle::kClear) return "none";
  if (!brush.IsHatch()) return ColorName(brush.color);
  SvgHatchLines lines;
  switch (brush.style) {
    case BrushStyle::kHorizontal: lines = {true, false, false}; break;
    case BrushStyle::kVertical: lines = {false, true, false}; break;
    case BrushStyle::kForwardDiagonal: lines = {true, false, true}; break;
    case BrushStyle::kBackwardDiagonal: lines = {false, true, true}; break;
    case BrushStyle::kCross: lines = {true, true, false}; break;
    // Any other hatch style uses all three lines.
    default: lines = {true, true, true}; break;
  }
  const std::string id = NewSvgId();
  Element(SvgHatchPattern(lines, ColorName(brush.color), id));
  return "url(#" + id + ")";
}

void SvgCanvas::AddStroke(TfrxCSSStyle& style) const {
  const Pen& pen = CurrentPen();
  // A pen of width 0 is one device pixel whatever the transform.
  const double width = pen.width > 0 ? DeviceLength(pen.width) : 1;
  style.Add("stroke-width", Number(width));
  style.Add("stroke-linecap", pen.cap == LineCap::kRound ? "round" : pen.cap == LineCap::kSquare ? "square" : "butt");
  const char* join = pen.join == LineJoin::kRound ? "round" : pen.join == LineJoin::kBevel ? "bevel" : "miter";
  style.Add("stroke-linejoin", options_.force_miter_join ? "miter" : join);
  // Dash and dot lengths follow the stroke's device width. Width 2 gives dash 12 and dot 4, so
  // kDash is "12 4" and kDashDot "12 4 4 4".
  const std::string dash = Number(6 * width), dot = Number(2 * width);
  switch (pen.style) {
    case PenStyle::kDash: style.Add("stroke-dasharray", dash + " " + dot); break;
    case PenStyle::kDot: style.Add("stroke-dasharray", dot + " " + dot); break;
    case PenStyle::kDashDot: style.Add("stroke-dasharray", dash + " " + dot + " " + dot + " " + dot); break;
    case PenStyle::kDashDotDot:
      style.Add("stroke-dasharray", dash + " " + dot + " " + dot + " " + dot + " " + dot + " " + dot);
      break;
    default: break;
  }
}

// Text takes the font's colour (black with no font), is never stroked and keeps nonzero winding.
// Shapes without the fill bit get fill none and no fill-rule. The style goes to the registry, and
// the class name it returns is what the element carries.
std::string SvgCanvas::StyleClass(int paint, const Font* font) {
  auto style = std::make_unique<TfrxCSSStyle>();
  std::string fill;
  if (paint & kText) fill = ColorName(font ? font->color : kBlack);
  else if (!(paint & kFill)) fill = "none";
  else fill = FillValue();
  style->Add("fill", fill);
  // Glyph contours wind consistently: their overlaps stay filled.
  const bool even_odd = CurrentFillRule() == FillRule::kEvenOdd && !(paint & kText);
  if (fill != "none") style->Add("fill-rule", even_odd ? "evenodd" : "nonzero");
  // A null pen strokes nothing, even when the stroke bit is set.
  const bool stroked = (paint & kStroke) && !(paint & kText) && CurrentPen().style != PenStyle::kNull;
  style->Add("stroke", stroked ? ColorName(CurrentPen().color) : std::string("none"));
  if (stroked) AddStroke(*style);
  return css_.Add(std::move(style));
}

std::string SvgCanvas::Common(int paint, const Font* font) {
  std::string out = " class=\"" + StyleClass(paint, font) + "\"";
  if (!clip_id_.empty()) out += " clip-path=\"url(#" + clip_id_ + ")\"";
  return out;
}

// Each save pushes the clip in force, and the matching restore pops it back.
void SvgCanvas::OnSave() { saved_clips_.push_back(clip_id_); }

void SvgCanvas::OnRestore() {
  // A restore with nothing saved leaves the clip as it is.
  if (saved_clips_.empty()) return;
  clip_id_ = saved_clips_.back();
  saved_clips_.pop_back();
}

// Each rectangle becomes a closed subpath of its four mapped corners, so under a turn it clips to
// the turned quadrilateral. The clipPath definitions stay in the markup, so an id saved by OnSave
// still refers to one after later clips.
void SvgCanvas::IntersectClip(const std::vector<RectF>& region) {
  const std::string id = NewSvgId();
  std::string d;
  for (const RectF& r : region) {
    if (!d.empty()) d += ' ';
    d += 'M';
    AppendPoint(d, {r.left, r.top});
    d += " L";
    AppendPoint(d, {r.right, r.top});
    d += ' ';
    AppendPoint(d, {r.right, r.bottom});
    d += ' ';
    AppendPoint(d, {r.left, r.bottom});
    d += " Z";
  }
  // The clip in force clips the new one, so the two intersect.
  std::string defs = "<defs><clipPath id=\"" + id + "\"";
  if (!clip_id_.empty()) defs += " clip-path=\"url(#" + clip_id_ + ")\"";
  // An empty region becomes a path with no area, which clips everything away.
  defs += "><path d=\"" + (d.empty() ? std::string("M0,0 Z") : d) + "\"/></clipPath></defs>";
  Element(defs);
  clip_id_ = id;
}

// Only the clip in force is dropped; saved ids stay on the stack for a later restore.
void SvgCanvas::ResetClip() { clip_id_.clear(); }

void SvgCanvas::DrawPolyline(std::span<const PointF> points) {
  // An empty list writes nothing. Polylines are only stroked, while polygons are filled and
  // stroked.
  if (points.empty()) return;
  std::string e = "<polyline" + Common(kStroke) + " points=\"";
  for (size_t i = 0; i < points.size(); ++i) {
    if (i) e += ' ';
    AppendPoint(e, points[i]);
  }
  Element(e + "\"/>");
}

void SvgCanvas::DrawPolygon(std::span<const PointF> points) {
  if (points.empty()) return;
  std::string e = "<polygon" + Common(kFill | kStroke) + " points=\"";
  for (size_t i = 0; i < points.size(); ++i) {
    if (i) e += ' ';
    AppendPoint(e, points[i]);
  }
  Element(e + "\"/>");
}

void SvgCanvas::DrawRectangle(const RectF& r) {
  // Under a turn, shear or mirror, the rectangle is drawn as a polygon of its corners, each mapped
  // through the transform.
  if (!KeepsUpright(Transform())) {
    const PointF corners[] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
    DrawPolygon(corners);
    return;
  }
  const PointF a = Transform().Map({r.left, r.top}), b = Transform().Map({r.right, r.bottom});
  // min and abs give a positive size even when the rectangle's left lies past its right or its top
  // below its bottom.
  Element("<rect" + Common(kFill | kStroke) + " x=\"" + Number(std::min(a.x, b.x)) + "\" y=\"" +
          Number(std::min(a.y, b.y)) + "\" width=\"" + Number(std::abs(b.x - a.x)) + "\" height=\"" +
          Number(std::abs(b.y - a.y)) + "\"/>");
}

void SvgCanvas::DrawEllipse(const RectF& bounds) {
  // Otherwise the ellipse becomes four cubic curves that PathData maps point by point, filled and
  // stroked like the ellipse element.
  if (!KeepsUpright(Transform())) {
    Path path;
    AddArc(path, bounds, 0, 360, true);
    path.Close();
    DrawPath(path, PathPaint::kStrokeAndFill);
    return;
  }
  const PointF a = Transform().Map({bounds.left, bounds.top}), b = Transform().Map({bounds.right, bounds.bottom});
  Element("<ellipse" + Common(kFill | kStroke) + " cx=\"" + Number((a.x + b.x) / 2) + "\" cy=\"" +
          Number((a.y + b.y) / 2) + "\" rx=\"" + Number(std::abs(b.x - a.x) / 2) + "\" ry=\"" +
          Number(std::abs(b.y - a.y) / 2) + "\"/>");
}

void SvgCanvas::DrawArc(const RectF& bounds, double start, double sweep) {
  // A non-finite start or sweep, or a zero sweep, draws nothing. The sweep is held to one full
  // turn, so at most four curves, and the arc stays open and is only stroked.
  if (!std::isfinite(start) || !std::isfinite(sweep) || sweep == 0) return;
  Path path;
  AddArc(path, bounds, start, std::clamp(sweep, -360.0, 360.0), true);
  DrawPath(path, PathPaint::kStroke);
}

// Every point is mapped through the transform; a curve carries its two control points and its end
// point in that order.
std::string SvgCanvas::PathData(const Path& path) const {
  std::string d;
  for (const Path::Element& e : path.Elements()) {
    if (!d.empty()) d += ' ';
    switch (e.verb) {
      case Path::Verb::kMove: d += 'M'; AppendPoint(d, e.points[0]); break;
      case Path::Verb::kLine: d += 'L'; AppendPoint(d, e.points[0]); break;
      case Path::Verb::kCurve:
        d += 'C';
        AppendPoint(d, e.points[0]);
        d += ' ';
        AppendPoint(d, e.points[1]);
        d += ' ';
        AppendPoint(d, e.points[2]);
        break;
      case Path::Verb::kClose: d += 'Z'; break;
    }
  }
  return d;
}

void SvgCanvas::DrawPath(const Path& path, PathPaint paint) {
  if (path.Empty()) return;
  const int bits = paint == PathPaint::kStroke ? kStroke : paint == PathPaint::kFill ? kFill : kFill | kStroke;
  Element("<path" + Common(bits) + " d=\"" + PathData(path) + "\"/>");
}

void SvgCanvas::DrawBitmap(const RectF& dest, const Image& image) {
  if (image.Empty()) return;
  // The image is encoded as PNG and embedded as base64 data, so the SVG needs no other file.
  const std::string href = "data:image/png;base64," + Base64Encode(EncodePng(image));
  const Matrix& m = Transform();
  std::string e;
  // preserveAspectRatio none stretches the picture to fill the mapped rectangle.
  if (KeepsUpright(m)) {
    const PointF a = m.Map({dest.left, dest.top}), b = m.Map({dest.right, dest.bottom});
    e = "<image x=\"" + Number(std::min(a.x, b.x)) + "\" y=\"" + Number(std::min(a.y, b.y)) + "\" width=\"" +
        Number(std::abs(b.x - a.x)) + "\" height=\"" + Number(std::abs(b.y - a.y)) + "\"";
    if (!clip_id_.empty()) e += " clip-path=\"url(#" + clip_id_ + ")\"";
    Element(e + " preserveAspectRatio=\"none\" href=\"" + href + "\"/>");
    return;
  }
  // Turned, sheared or mirrored: the picture keeps its own rectangle under the transform; the
  // clip, which is in page units, goes on a group around it.
  const Placement place = PlacementOf(m);
  // Example: under a 90° turn scaled by 2, a picture at (10, 5) sized 40 × 20 is written at (20,
  // 10) sized 80 × 40, with a pure turn as its matrix. SVG reads an element's clip-path in that
  // element's user space, which its transform attribute changes, so the page-unit clip goes on an
  // untransformed group.
  const double k = place.scale;
  e = "<image x=\"" + Number(dest.left * k) + "\" y=\"" + Number(dest.top * k) + "\" width=\"" +
      Number(dest.Width() * k) + "\" height=\"" + Number(dest.Height() * k) + "\"" + MatrixAttribute(place.rest) +
      " preserveAspectRatio=\"none\" href=\"" + href + "\"/>";
  if (clip_id_.empty()) Element(e);
  else Element("<g clip-path=\"url(#" + clip_id_ + ")\">" + e + "</g>");
}

void SvgCanvas::DrawGlyphRun(const PlacedGlyphRun& run, const RectF* clip) {
  // Runs whose origins do not pair one to one with their glyphs are skipped.
  if (run.run.glyphs.empty() || run.origins.size() != run.run.glyphs.size()) return;
  if (clip) {
    // The run's own clip is set between Save and Restore so that it ends with the run.
    Save();
    IntersectClip({*clip});
  }
  // Real characters are written only when the run's text range is non-empty and lies within the
  // text; otherwise the glyph outlines are drawn.
  const bool has_text = run.run.text_end > run.run.text_begin && run.run.text_end <= run.text.size();
  if (has_text) WriteText(run);
  else WriteOutlines(run);
  if (clip) Restore();
}

void SvgCanvas::WriteText(const PlacedGlyphRun& run) {
  const std::string_view text = run.text.substr(run.run.text_begin, run.run.text_end - run.run.text_begin);
  const DecodedText chars = DecodeUtf8(text);
  if (chars.chars.empty()) return;
  // Each character at the pen position of the first glyph of its cluster; characters that share
  // a cluster are spread over its advance.
  std::vector<double> x(chars.chars.size(), std::numeric_limits<double>::quiet_NaN());
  const std::vector<ShapedGlyph>& glyphs = run.run.glyphs;
  for (size_t i = 0; i < glyphs.size(); ++i) {
    // A glyph's cluster is a byte offset into the text. upper_bound finds the first character
    // starting after it, so the one before is the character containing it (or the first character,
    // for a cluster ahead of all). Of several glyphs in one character, the leftmost pen position
    // wins.
    const std::uint32_t offset = glyphs[i].cluster - run.run.text_begin;
    const auto at = std::upper_bound(chars.offsets.begin(), chars.offsets.end(), offset);
    const size_t k = static_cast<size_t>(std::max<std::ptrdiff_t>(at - chars.offsets.begin() - 1, 0));
    if (std::isnan(x[k]) || run.origins[i].x - glyphs[i].x_offset < x[k]) x[k] = run.origins[i].x - glyphs[i].x_offset;
  }
  // Characters that no glyph reached take evenly spaced positions between their neighbours,
  // starting from the run's start and ending at its end. Example: x = [10, NaN, NaN] with end 40
  // fills in 20 and 30.
  const double end = run.start.x + run.run.width;
  for (size_t k = 0; k < x.size();) {
    if (!std::isnan(x[k])) {
      ++k;
      continue;
    }
    size_t next = k;
    while (next < x.size() && std::isnan(x[next])) ++next;
    const double from = k > 0 ? x[k - 1] : run.start.x, to = next < x.size() ? x[next] : end;
    for (size_t j = k; j < next; ++j) x[j] = from + (to - from) * static_cast<double>(j - k + 1) / static_cast<double>(next - k + 1);
    k = next;
  }

  const Matrix& m = Transform();
  const Placement place = PlacementOf(m);
  // In page units x and y go through the transform directly, which is exact because such a
  // transform has m12 and m21 at zero.
  const bool device = place.page_units;
  // Page units: x and y through the transform. Otherwise the run's units times the scale.
  auto x_of = [&](double x) { return device ? m.m11 * x + m.dx : x * place.scale; };
  // Every character takes the first glyph's baseline.
  const double y = device ? m.m22 * run.origins[0].y + m.dy : run.origins[0].y * place.scale;
  Font font = run.font;
  // The font size scales with the vertical factor in page units, and otherwise with the
  // placement's scale.
  font.height = run.font.height * (device ? m.m22 : place.scale);

  auto style = std::make_unique<TfrxCSSStyle>();
  style->Add("fill", ColorName(font.color));
  style->Add("stroke", "none");
  const FontFace& face = *run.run.font.face;
  // The family name is quoted after CSSSafeName, with a generic family as the reader's fallback.
  style->Add("font-family", "'" + CSSSafeName(face.FamilyName()) + "', " + GenericFamily(face));
  style->Add("font-size", Number(font.height) + "px");
  style->Add("font-weight", font.bold || face.IsBold() ? "700" : "400");
  style->Add("font-style", font.italic || face.IsItalic() ? "italic" : "normal");
  std::string e = "<text class=\"" + css_.Add(std::move(style)) + "\" x=\"";
  if (run.run.right_to_left) {
    // Right-to-left runs start at their left end; the reader lays them out in display order.
    AppendNumber(e, x_of(run.start.x));
  } else {
    // A character above U+FFFF, such as U+1F600, gets its x written twice.
    for (size_t k = 0; k < x.size(); ++k) {
      const int units = chars.chars[k] > 0xFFFF ? 2 : 1;  // readers count UTF-16 units
      for (int u = 0; u < units; ++u) {
        if (k || u) e += ' ';
        AppendNumber(e, x_of(x[k]));
      }
    }
  }
  e += "\" y=\"" + Number(y) + "\"";
  if (!device) e += MatrixAttribute(place.rest);
  // In page units the clip can sit on the text itself; with a matrix it goes on a surrounding
  // group, as for turned pictures.
  if (!clip_id_.empty() && device) e += " clip-path=\"url(#" + clip_id_ + ")\"";
  // Blanks must be preserved, or collapsing them would shift every later character off its x.
  e += " xml:space=\"preserve\">";
  for (const char32_t c : chars.chars) AppendSvgText(e, c);
  e += "</text>";
  if (!clip_id_.empty() && !device) e = "<g clip-path=\"url(#" + clip_id_ + ")\">" + e + "</g>";
  Element(e);
}

// The outlines are placed at each glyph's origin at the run's font height, then mapped by PathData
// like any path. kText fills them in the font's colour with nonzero winding and no stroke.
void SvgCanvas::WriteOutlines(const PlacedGlyphRun& run) {
  Path path;
  for (size_t i = 0; i < run.run.glyphs.size(); ++i)
    AppendGlyphOutline(path, *run.run.font.face, run.run.glyphs[i].glyph, run.font.height, run.origins[i]);
  if (path.Empty()) return;
  Element("<path" + Common(kText, &run.font) + " d=\"" + PathData(path) + "\"/>");
}

}  // namespace rs::engine
