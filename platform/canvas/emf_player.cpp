/*
 * Replays the records of an enhanced metafile onto a Canvas. EmfPlayer reads and checks the
 * header, then Play walks the records from the end of the header to the end-of-file record, checks
 * each record's size and hands it to Playback::Play, which dispatches on its type. Playback tracks
 * the GDI state in a DeviceContext (mapping, world transform, selected pen, brush and font, text
 * settings and current position), an object table sized by the header's handle count, and an open
 * path bracket. Before drawing, Apply pushes the composed transform, pen, brush and fill rule onto
 * the canvas. SaveDC and RestoreDC pair a stack of device contexts with canvas Save and Restore,
 * and Play wraps the whole replay in one Save and Restore, also when a record throws.
 */
#include "platform/canvas/emf_player.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <variant>

#include "platform/canvas/emf_records.h"
#include "platform/bytes/byte_order.h"
#include "platform/fonts/font_service.h"
#include "platform/fonts/utf8.h"
#include "platform/image/dib.h"

namespace rs {
namespace {

// Push ignores a SaveDC beyond this depth: it saves neither the device context nor the canvas, so
// canvas Save and Restore stay paired.
constexpr std::size_t kMaxSaveDepth = 256;

// One record: its bytes (type and size included) and where it starts in the metafile.
struct Record {
  // The record type, also present as the first four bytes of data.
  std::uint32_t type;
  // Exactly the record's size bytes, so offsets checked against data stay inside the record.
  std::string_view data;
  // The byte offset of the record in the metafile, reported in every MetafileError about it.
  std::size_t offset;

  // Sizes are 64-bit so that callers can pass count × element size computed from a 32-bit count
  // without wrapping.
  void Need(std::uint64_t size, const char* what) const {
    if (data.size() < size) throw MetafileError(std::string("truncated ") + what + " record", offset);
  }
  // The readers take byte offsets from the record's start; callers first call Need with a size
  // that covers every offset they read.
  std::uint32_t U32(std::size_t at) const { return GetU32(data, at); }
  std::int32_t I32(std::size_t at) const { return GetI32(data, at); }
  // A POINTL: two consecutive 32-bit signed integers, x then y.
  PointF Point(std::size_t at) const { return {static_cast<double>(I32(at)), static_cast<double>(I32(at + 4))}; }
  // A RECTL in its stored order of left, top, right and bottom; it is not normalised, so right may
  // be less than left.
  RectF Rect(std::size_t at) const {
    return {static_cast<double>(I32(at)), static_cast<double>(I32(at + 4)), static_cast<double>(I32(at + 8)),
            static_cast<double>(I32(at + 12))};
  }
  // Bytes [offset, offset + size) of the record, checked.
  std::string_view Slice(std::uint64_t at, std::uint64_t size, const char* what) const {
    // The test compares size with the room left after at instead of adding at + size, so huge
    // values cannot wrap past the check.
    if (at > data.size() || size > data.size() - at) throw MetafileError(std::string("bad offset of ") + what, offset);
    return data.substr(at, size);
  }
};

// The logical font in effect until a font object is selected; a stock font selection also resets
// it to these values.
struct FontChoice {
  std::string family = "Arial";
  // Example: −12 asks for a 12-unit em, while +12 asks for a 12-unit cell (ascent plus descent),
  // which Text converts to a smaller em.
  double height = -12;  // LOGFONT height: negative em height, positive cell height
  double escapement = 0;
  bool bold = false, italic = false, underline = false, strikeout = false;
  std::uint8_t charset = kDefaultCharset;
};

using GdiObject = std::variant<std::monostate, Pen, Brush, FontChoice>;

// The defaults are GDI's initial device context: text mapping, unit extents, a black hairline pen,
// a white solid brush and counter-clockwise arcs. SaveDC copies the whole struct.
struct DeviceContext {
  std::uint32_t map_mode = emf::kMmText;
  PointF window_org, window_ext{1, 1}, viewport_org, viewport_ext{1, 1};
  Matrix world;
  Pen pen{kBlack, 0, PenStyle::kSolid};
  Brush brush{kWhite, BrushStyle::kSolid};
  FontChoice font;
  Color text_color = kBlack;
  Color bk_color = kWhite;
  // Zero means left, top and no current-position update in the TA_ flags that Text tests.
  std::uint32_t text_align = 0;
  FillRule fill_rule = FillRule::kEvenOdd;
  std::uint32_t arc_direction = emf::kCounterClockwise;
  // The current position used by LineTo, the …To poly records, ArcTo, AngleArc, PolyDraw and text
  // with TA_UPDATECP.
  PointF position;
};

class Playback {
 public:
  // The table has one slot per header handle; slot 0 is never used because Slot rejects handle 0.
  Playback(const EmfHeader& header, Canvas& canvas, const RectF& dest)
      : header_(header), canvas_(canvas), objects_(header.handles) {
    // The caller's transform, captured after EmfPlayer::Play's Save, so the metafile is drawn on
    // top of whatever placement the caller had set.
    base_ = canvas.Transform();
    RectF frame = FramePixels(header);
    // Then applies its left matrix first: frame corner to the origin, scale to dest's size, move
    // to dest. Example: frame (0,0)–(200,100) into dest (10,10)–(110,60) scales by 0.5, so
    // (200,100) goes to (100,50) and then to (110,60).
    placement_ = Matrix::Translation(-frame.left, -frame.top)
                     .Then(Matrix::Scaling(dest.Width() / frame.Width(), dest.Height() / frame.Height()))
                     .Then(Matrix::Translation(dest.left, dest.top));
  }

  // The frame is stored in 0.01 mm; it is converted with the reference device's pixels per
  // millimetre, or 96 dpi when that size is not positive. Example: at 96 dpi (≈3.78 px/mm), a
  // frame right of 2646 gives 2646 × 3.78 / 100 ≈ 100 pixels.
  static RectF FramePixels(const EmfHeader& h) {
    double px_x = h.device_millimeters.x > 0 ? static_cast<double>(h.device_pixels.x) / h.device_millimeters.x : 96 / 25.4;
    double px_y = h.device_millimeters.y > 0 ? static_cast<double>(h.device_pixels.y) / h.device_millimeters.y : 96 / 25.4;
    RectF frame{h.frame.left * px_x / 100, h.frame.top * px_y / 100, h.frame.right * px_x / 100, h.frame.bottom * px_y / 100};
    // An empty or inverted frame falls back to the bounds, which are inclusive device pixels,
    // hence the +1 on right and bottom.
    if (frame.Width() <= 0 || frame.Height() <= 0) {
      frame = {static_cast<double>(h.bounds.left), static_cast<double>(h.bounds.top),
               static_cast<double>(h.bounds.right) + 1, static_cast<double>(h.bounds.bottom) + 1};
    }
    // At least one unit in each direction, so the placement scale in the constructor never divides
    // by zero.
    if (frame.Width() <= 0) frame.right = frame.left + 1;
    if (frame.Height() <= 0) frame.bottom = frame.top + 1;
    return frame;
  }

  // Returns false after the end-of-file record.
  bool Play(const Record& r);
  // Pops any SaveDC left open, which also restores each matching canvas Save.
  void Finish() {
    while (!saved_.empty()) Pop();
  }

 private:
  Matrix Page() const;
  void Apply(bool with_world = true);
  void SelectObject(const Record& r);
  void CreateObject(const Record& r);
  // small selects 16-bit coordinate pairs (the …16 record types) instead of 32-bit ones.
  std::vector<PointF> Points(const Record& r, bool small);
  void Poly(const Record& r, bool small);
  void Figure(const Record& r);
  // An arc as ReadArc reads it, with angles in degrees measured as AddArc takes them.
  struct ArcShape {
    RectF box;
    double cx = 0, cy = 0, rx = 0, ry = 0;  // centre and radii
    double start = 0, sweep = 0;            // degrees
  };
  ArcShape ReadArc(const Record& r) const;
  void Arc(const Record& r);
  void ArcFigure(const Record& r);
  void AngleArc(const Record& r);
  void PolyPoly(const Record& r, bool small);
  void PolyDraw(const Record& r, bool small);
  void FillRegion(const Record& r);
  void Text(const Record& r);
  void Decorations(const FontMetrics& m, double scale, PointF baseline, double width);
  void Bitmap(const Record& r);
  void Blt(const Record& r);
  void ShowBitmap(const RectF& dest, const Image& image);
  void FillWithBrush(const std::vector<RectF>& rects, const Brush& brush);
  void Draw(Path& figure, PathPaint paint);
  void Clip(const Record& r);
  void Push();
  void Pop();
  // Bounds-checked access to the object table; throws for handle 0 or a handle past the header's
  // count.
  GdiObject& Slot(const Record& r, std::uint32_t handle);
  // A canvas font for one resolved face at em units, with the selected font's style and the text
  // colour.
  Font CanvasFont(const ResolvedFont& resolved, double em) const;

  // A reference; the header must outlive the Playback.
  const EmfHeader& header_;
  Canvas& canvas_;
  Matrix base_, placement_;
  DeviceContext dc_;
  std::vector<DeviceContext> saved_;
  std::vector<GdiObject> objects_;
  // True between BeginPath and EndPath, when figures are collected into path_ instead of being
  // drawn. path_ stays filled after EndPath until a fill or stroke record draws and clears it.
  bool in_path_ = false;
  Path path_;
};

// Maps page coordinates to device units: subtract the window origin, scale, then add the viewport
// origin. Text mapping and unknown modes scale by 1.
Matrix Playback::Page() const {
  const DeviceContext& d = dc_;
  Matrix to_origin = Matrix::Translation(-d.window_org.x, -d.window_org.y);
  Matrix to_viewport = Matrix::Translation(d.viewport_org.x, d.viewport_org.y);
  double sx = 1, sy = 1;
  // Example: window extent (1600, 1600) with viewport extent (100, 100) gives a scale of 0.0625,
  // so logical x 160 lands 10 units from the viewport origin.
  if (d.map_mode == emf::kMmAnisotropic || d.map_mode == emf::kMmIsotropic) {
    // A zero window extent keeps a scale of 1 rather than dividing by zero.
    sx = (d.window_ext.x != 0 ? d.viewport_ext.x / d.window_ext.x : 1);
    sy = (d.window_ext.y != 0 ? d.viewport_ext.y / d.window_ext.y : 1);
    if (d.map_mode == emf::kMmIsotropic) {
      // Isotropic mapping uses the smaller magnitude on both axes and keeps each axis's sign, so
      // shapes are never stretched.
      double s = std::min(std::abs(sx), std::abs(sy));
      sx = std::copysign(s, sx), sy = std::copysign(s, sy);
    }
  } else if (d.map_mode >= emf::kMmLoMetric && d.map_mode <= emf::kMmTwips) {
    // Indexed by map_mode minus kMmLoMetric, so the five mode constants must run consecutively in
    // this order: 0.1 mm, 0.01 mm, 0.01 inch, 0.001 inch and twips.
    static constexpr double kMillimetresPerUnit[] = {0.1, 0.01, 0.254, 0.0254, 25.4 / 1440};
    double px_per_mm = header_.device_millimeters.x > 0
                           ? static_cast<double>(header_.device_pixels.x) / header_.device_millimeters.x : 96 / 25.4;
    // Example: at 96 dpi one twip is 3.78 × 0.01764 ≈ 0.0667, one fifteenth of a pixel.
    sx = px_per_mm * kMillimetresPerUnit[d.map_mode - emf::kMmLoMetric];
    sy = -sx;
  }
  return to_origin.Then(Matrix::Scaling(sx, sy)).Then(to_viewport);
}

// Sets the full state before each drawing call, because canvas Save and Restore and the clip code
// can leave other values on the canvas.
void Playback::Apply(bool with_world) {
  // Page to device, then frame to dest, then the caller's transform.
  Matrix device = Page().Then(placement_).Then(base_);
  // The world transform applies to logical coordinates before the page mapping. with_world false
  // leaves it out for callers that want page coordinates.
  canvas_.SetTransform(with_world ? dc_.world.Then(device) : device);
  canvas_.SetPen(dc_.pen);
  canvas_.SetBrush(dc_.brush);
  canvas_.SetFillRule(dc_.fill_rule);
}

// The error is reported at the offset of the record that named the handle.
GdiObject& Playback::Slot(const Record& r, std::uint32_t handle) {
  if (handle == 0 || handle >= objects_.size()) throw MetafileError("object handle out of range", r.offset);
  return objects_[handle];
}

// The handle is at byte 8; Play has already checked that it is present.
void Playback::SelectObject(const Record& r) {
  std::uint32_t handle = r.U32(8);
  // Handles with the stock bit refer to built-in objects, not table slots. Stock brushes and pens
  // get fixed values, the null brush becomes a clear brush and the null pen a null-style pen.
  if (handle & emf::kStockObject) {
    switch (handle & ~emf::kStockObject) {
      case emf::kWhiteBrush: dc_.brush = {kWhite, BrushStyle::kSolid}; break;
      case emf::kLightGrayBrush: dc_.brush = {{192, 192, 192}, BrushStyle::kSolid}; break;
      case emf::kGrayBrush: dc_.brush = {{128, 128, 128}, BrushStyle::kSolid}; break;
      case emf::kDarkGrayBrush: dc_.brush = {{64, 64, 64}, BrushStyle::kSolid}; break;
      case emf::kBlackBrush: dc_.brush = {kBlack, BrushStyle::kSolid}; break;
      case emf::kNullBrush: dc_.brush = {kWhite, BrushStyle::kClear}; break;
      case emf::kWhitePen: dc_.pen = {kWhite, 0}; break;
      case emf::kBlackPen: dc_.pen = {kBlack, 0}; break;
      case emf::kNullPen: dc_.pen = {kBlack, 0, PenStyle::kNull}; break;
      // Stock indices of 10 and above are taken as stock fonts and all reset the font to the
      // defaults; other unknown stock indices change nothing.
      default: if ((handle & ~emf::kStockObject) >= 10) dc_.font = FontChoice{}; break;
    }
    return;
  }
  // A slot holding a pen, brush or font replaces the matching selection; an empty slot (deleted or
  // never created) changes nothing.
  GdiObject& object = Slot(r, handle);
  if (auto* pen = std::get_if<Pen>(&object)) dc_.pen = *pen;
  if (auto* brush = std::get_if<Brush>(&object)) dc_.brush = *brush;
  if (auto* font = std::get_if<FontChoice>(&object)) dc_.font = *font;
}

// Converts a GDI pen style word, width and COLORREF into a canvas pen.
Pen PenOf(std::uint32_t style, double width, std::uint32_t colorref) {
  Pen pen;
  pen.color = Color::FromColorRef(colorref);
  std::uint32_t kind = style & emf::kPsStyleMask;
  // Styles 0 to 4 are cast straight to PenStyle, so its first five values must follow the GDI
  // order. PS_NULL gives a null pen, and any other style is drawn solid.
  pen.style = kind <= 4 ? static_cast<PenStyle>(kind) : kind == emf::kPsNull ? PenStyle::kNull : PenStyle::kSolid;
  // End cap and join are the bit fields above the style, clamped to the three shapes that LineCap
  // and LineJoin offer.
  pen.cap = static_cast<LineCap>(std::min<std::uint32_t>((style & emf::kPsEndCapMask) >> 8, 2));
  pen.join = static_cast<LineJoin>(std::min<std::uint32_t>((style & emf::kPsJoinMask) >> 12, 2));
  // A cosmetic pen of width 0 or 1 becomes a 0-width hairline; a geometric pen, or any pen wider
  // than 1, keeps its width. Example: a cosmetic width of 1 becomes 0, a width of 3 stays 3.
  pen.width = (style & emf::kPsGeometric) || width > 1 ? width : 0;
  return pen;
}

// Play calls this only for the four creation records, so the default branch handles only the font
// record. A new object replaces whatever its slot held.
void Playback::CreateObject(const Record& r) {
  r.Need(12, "object");
  GdiObject& slot = Slot(r, r.U32(8));
  switch (r.type) {
    case emf::kCreatePen:
      r.Need(28, "pen");
      // CreatePen: style at 12, width as the x of a POINTL at 16 (its y is not read), COLORREF at
      // 24.
      slot = PenOf(r.U32(12), r.I32(16), r.U32(24));
      break;
    case emf::kExtCreatePen:
      r.Need(52, "pen");
      // ExtCreatePen: style at 28, width at 32 and colour at 40; the brush style at 36 and any
      // style entries are not read.
      slot = PenOf(r.U32(28), r.U32(32), r.U32(40));
      break;
    case emf::kCreateBrushIndirect: {
      r.Need(24, "brush");
      // Style at 12, COLORREF at 16 and hatch index at 20.
      std::uint32_t style = r.U32(12), hatch = r.U32(20);
      Brush brush{Color::FromColorRef(r.U32(16)), BrushStyle::kSolid};
      if (style == emf::kBsNull) brush.style = BrushStyle::kClear;
      // Hatch indices 0 to 5 are cast to BrushStyle. Any other hatch, and pattern or DIB brushes,
      // are drawn as solid in the stored colour.
      if (style == emf::kBsHatched && hatch <= 5) brush.style = static_cast<BrushStyle>(hatch);
      slot = brush;
      break;
    }
    default: {  // kExtCreateFontIndirectW
      // A LOGFONTW of 92 bytes follows the 12-byte prefix; the face name reaches byte 40 + 64 =
      // 104, inside the checked size.
      r.Need(12 + 92, "font");
      FontChoice font;
      font.height = r.I32(12);
      // Escapement is stored in tenths of a degree. Example: 900 becomes 90.
      font.escapement = r.I32(20) / 10.0;
      font.bold = r.I32(28) >= 600;
      font.italic = r.data[32] != 0;
      font.underline = r.data[33] != 0;
      font.strikeout = r.data[34] != 0;
      font.charset = static_cast<std::uint8_t>(r.data[35]);
      std::u16string name;
      // The face name holds at most 32 UTF-16 units and ends at the first NUL; an empty name keeps
      // the default family.
      for (std::size_t i = 0; i < 32; ++i) {
        char16_t c = GetU16(r.data, 40 + 2 * i);
        if (c == 0) break;
        name += c;
      }
      if (!name.empty()) font.family = Utf16ToUtf8(name);
      slot = font;
    }
  }
}

// The bounds rectangle at 8 is skipped; the point count is at 24 and the points start at 28.
std::vector<PointF> Playback::Points(const Record& r, bool small) {
  r.Need(28, "poly");
  // The count is widened to 64 bits before it is multiplied, so the size check below cannot wrap.
  // Example: 3 small points need 28 + 12 = 40 bytes.
  std::uint64_t count = r.U32(24);
  r.Need(28 + count * (small ? 4 : 8), "poly");
  std::vector<PointF> points(count);
  for (std::size_t i = 0; i < count; ++i) {
    if (small) points[i] = {static_cast<double>(GetI16(r.data, 28 + 4 * i)), static_cast<double>(GetI16(r.data, 30 + 4 * i))};
    else points[i] = r.Point(28 + 8 * i);
  }
  return points;
}

// Every three points after first form one cubic segment; one or two points left at the end are
// dropped.
void AddBeziers(Path& path, const std::vector<PointF>& points, std::size_t first) {
  for (std::size_t i = first; i + 2 < points.size(); i += 3) path.CurveTo(points[i], points[i + 1], points[i + 2]);
}

// The arc of the ellipse centred at (cx, cy) from `start` over `sweep` degrees, counter-clockwise
// as seen (logical y grows downward), as Bézier curves of at most 90 degrees each; begins with a
// line from the current point when `connect`, else with a move.
void AddArc(Path& path, double cx, double cy, double rx, double ry, double start, double sweep, bool connect) {
  // y is subtracted, so growing angles turn counter-clockwise as seen on a y-down surface.
  auto at = [&](double a) { return PointF{cx + rx * std::cos(a), cy - ry * std::sin(a)}; };
  // The derivative of at with respect to the angle, used to place the control points.
  auto tangent = [&](double a) { return PointF{-rx * std::sin(a), -ry * std::cos(a)}; };
  // At most one full turn in either direction.
  sweep = std::clamp(sweep, -360.0, 360.0);
  // Example: a sweep of 135 degrees gives ceil(1.5) = 2 pieces of 67.5 degrees each.
  const int parts = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / 90)));
  // k is the usual control-point distance for a circular arc, 4/3 × tan(step/4). For a quarter
  // turn it is about 0.5523, the constant Figure uses for ellipses.
  const double step = sweep / parts * M_PI / 180, k = 4.0 / 3.0 * std::tan(step / 4);
  double a = start * M_PI / 180;
  if (connect) path.LineTo(at(a));
  else path.MoveTo(at(a));
  for (int i = 0; i < parts; ++i, a += step) {
    const PointF p0 = at(a), p3 = at(a + step), t0 = tangent(a), t3 = tangent(a + step);
    // The control points lie along the tangents at both ends, scaled by k.
    path.CurveTo({p0.x + k * t0.x, p0.y + k * t0.y}, {p3.x - k * t3.x, p3.y - k * t3.y}, p3);
  }
}

// A figure goes into the open path bracket, or is drawn at once.
void Playback::Draw(Path& figure, PathPaint paint) {
  // Inside a path bracket the figure's elements are copied into path_. A figure that starts with a
  // move therefore starts a new subpath there.
  if (in_path_) {
    for (const Path::Element& e : figure.Elements()) {
      switch (e.verb) {
        case Path::Verb::kMove: path_.MoveTo(e.points[0]); break;
        case Path::Verb::kLine: path_.LineTo(e.points[0]); break;
        case Path::Verb::kCurve: path_.CurveTo(e.points[0], e.points[1], e.points[2]); break;
        case Path::Verb::kClose: path_.Close(); break;
      }
    }
    return;
  }
  // Outside a bracket, the figure is drawn at once with the current state.
  Apply();
  canvas_.DrawPath(figure, paint);
}

// The 16-bit types are mapped onto the 32-bit ones by offset, which needs both groups of type
// constants to keep the same order.
void Playback::Poly(const Record& r, bool small) {
  std::vector<PointF> points = Points(r, small);
  std::uint32_t kind = small ? r.type - emf::kPolyBezier16 + emf::kPolyBezier : r.type;
  // The record has already been checked in full; an empty point list draws nothing and keeps the
  // current position.
  if (points.empty()) return;
  Path figure;
  // Inside a bracket, points go straight into path_, so the …To variants continue from the path's
  // own last point without a new move.
  Path& path = in_path_ ? path_ : figure;
  switch (kind) {
    case emf::kPolyBezier:
      path.MoveTo(points[0]);
      AddBeziers(path, points, 1);
      break;
    case emf::kPolyBezierTo:
      // Outside a bracket, the …To variants start from the device context's current position.
      if (!in_path_) path.MoveTo(dc_.position);
      AddBeziers(path, points, 0);
      break;
    case emf::kPolylineTo:
      if (!in_path_) path.MoveTo(dc_.position);
      for (PointF p : points) path.LineTo(p);
      break;
    // Polyline and polygon start a new subpath at their first point and leave the current position
    // unchanged.
    default:  // polyline, polygon
      path.MoveTo(points[0]);
      for (std::size_t i = 1; i < points.size(); ++i) path.LineTo(points[i]);
      if (kind == emf::kPolygon) path.Close();
  }
  // Only the …To variants move the current position, to their last point.
  if (kind == emf::kPolyBezierTo || kind == emf::kPolylineTo) dc_.position = points.back();
  if (in_path_) return;
  Apply();
  // Polygons are stroked and filled with the current pen and brush; the other shapes are only
  // stroked.
  canvas_.DrawPath(figure, kind == emf::kPolygon ? PathPaint::kStrokeAndFill : PathPaint::kStroke);
}

// The box is a RECTL at 8, in logical coordinates.
void Playback::Figure(const Record& r) {
  r.Need(24, "figure");
  RectF box = r.Rect(8);
  // The corner ellipse's width and height are at 24 and 28. The radii are half of them, at most
  // half the box, and the box is normalised first. Example: box 100 × 50 with corner 20 × 20 gives
  // radii 10 and a first arc centred at (90, 10) from (100, 10) to (90, 0).
  if (r.type == emf::kRoundRect) {
    r.Need(32, "round rectangle");
    const double w = std::abs(box.Width()), h = std::abs(box.Height());
    const double rx = std::min(std::abs(static_cast<double>(r.I32(24))) / 2, w / 2);
    const double ry = std::min(std::abs(static_cast<double>(r.I32(28))) / 2, h / 2);
    const double left = std::min(box.left, box.right), top = std::min(box.top, box.bottom);
    Path figure;
    // Four quarter turns counter-clockwise from the right end of the top edge; each later arc is
    // joined to the previous one by a straight edge.
    AddArc(figure, left + w - rx, top + ry, rx, ry, 0, 90, false);
    AddArc(figure, left + rx, top + ry, rx, ry, 90, 90, true);
    AddArc(figure, left + rx, top + h - ry, rx, ry, 180, 90, true);
    AddArc(figure, left + w - rx, top + h - ry, rx, ry, 270, 90, true);
    figure.Close();
    Draw(figure, PathPaint::kStrokeAndFill);
    return;
  }
  // A path bracket cannot take the canvas's rectangle and ellipse calls, so both shapes are added
  // to path_ as outlines.
  if (in_path_) {
    // Corners in the order top-left, top-right, bottom-right, bottom-left, which is clockwise as
    // seen on a y-down surface.
    if (r.type == emf::kRectangle) {
      path_.MoveTo({box.left, box.top}).LineTo({box.right, box.top}).LineTo({box.right, box.bottom})
          .LineTo({box.left, box.bottom}).Close();
    } else {  // an ellipse as four Bézier quarters
      // The ellipse starts at its rightmost point and passes through the bottom first, clockwise
      // as seen.
      double cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2, rx = box.Width() / 2, ry = box.Height() / 2;
      // 4/3 × (√2 − 1), the control distance for a quarter turn.
      const double k = 0.5522847498;
      path_.MoveTo({cx + rx, cy})
          .CurveTo({cx + rx, cy + k * ry}, {cx + k * rx, cy + ry}, {cx, cy + ry})
          .CurveTo({cx - k * rx, cy + ry}, {cx - rx, cy + k * ry}, {cx - rx, cy})
          .CurveTo({cx - rx, cy - k * ry}, {cx - k * rx, cy - ry}, {cx, cy - ry})
          .CurveTo({cx + k * rx, cy - ry}, {cx + rx, cy - k * ry}, {cx + rx, cy})
          .Close();
    }
    return;
  }
  // The canvas draws the box as stored, with the current pen and brush.
  Apply();
  if (r.type == emf::kRectangle) canvas_.DrawRectangle(box);
  else canvas_.DrawEllipse(box);
}

// The ellipse and the angles of an arc, chord or pie record: from the radial through the first
// point to the one through the second, in the drawing direction of the device context.
Playback::ArcShape Playback::ReadArc(const Record& r) const {
  // Box at 8, then the start radial point at 24 and the end radial point at 32.
  r.Need(40, "arc");
  ArcShape a;
  a.box = r.Rect(8);
  const PointF from = r.Point(24), to = r.Point(32);
  a.cx = (a.box.left + a.box.right) / 2;
  a.cy = (a.box.top + a.box.bottom) / 2;
  // The radii have a tiny lower limit, so the angle below never divides by zero for a flat box.
  a.rx = std::max(std::abs(a.box.Width()) / 2, 1e-9);
  a.ry = std::max(std::abs(a.box.Height()) / 2, 1e-9);
  // Angles are measured on the ellipse's parameter (offsets divided by the radii, y negated),
  // which is what AddArc's at expects.
  auto angle = [&](PointF p) { return std::atan2(-(p.y - a.cy) / a.ry, (p.x - a.cx) / a.rx) * 180 / M_PI; };
  a.start = angle(from);
  a.sweep = angle(to) - a.start;
  // Counter-clockwise arcs take a sweep in (0, 360] and clockwise ones in [−360, 0). Example: from
  // 0 to 90 degrees sweeps 90 counter-clockwise and −270 clockwise; equal points give a full turn.
  if (dc_.arc_direction == emf::kCounterClockwise) {
    if (a.sweep <= 0) a.sweep += 360;
  } else if (a.sweep >= 0) {
    a.sweep -= 360;
  }
  return a;
}

// The current position is not changed.
void Playback::Arc(const Record& r) {
  const ArcShape a = ReadArc(r);
  Apply();
  // The canvas receives the box and the angles and draws the outline itself.
  canvas_.DrawArc(a.box, a.start, a.sweep);
}

// Chord and pie (closed, filled) and ArcTo (a line from the current position, then the arc).
void Playback::ArcFigure(const Record& r) {
  // The radial points and the arc direction come from ReadArc.
  const ArcShape a = ReadArc(r);
  const double cx = a.cx, cy = a.cy, rx = a.rx, ry = a.ry, start = a.start, sweep = a.sweep;
  Path figure;
  // ArcTo: a line from the current position to the start of the arc, then the arc, stroked only.
  if (r.type == emf::kArcTo) {
    figure.MoveTo(dc_.position);
    AddArc(figure, cx, cy, rx, ry, start, sweep, true);
    const Path::Element& last = figure.Elements().back();
    // The new current position is the arc's end point.
    dc_.position = last.verb == Path::Verb::kCurve ? last.points[2] : last.points[0];
    Draw(figure, PathPaint::kStroke);
    return;
  }
  // Chord and pie begin with a move to the arc's start.
  AddArc(figure, cx, cy, rx, ry, start, sweep, false);
  // A pie returns to the centre before closing; a chord closes straight back to the start point.
  if (r.type == emf::kPie) figure.LineTo({cx, cy});
  figure.Close();
  Draw(figure, PathPaint::kStrokeAndFill);
}

// Centre POINTL at 8, radius at 16 and the start and sweep angles as 32-bit floats at 20 and 24,
// in degrees.
void Playback::AngleArc(const Record& r) {
  r.Need(28, "angle arc");
  const PointF centre = r.Point(8);
  const double radius = r.U32(16);
  // The sweep is clamped to one full turn in AddArc.
  const double start = GetF32(r.data, 20), sweep = GetF32(r.data, 24);
  // NaN or infinite angles would give a meaningless number of pieces, so they are rejected.
  if (!std::isfinite(start) || !std::isfinite(sweep)) throw MetafileError("bad arc angles", r.offset);
  Path figure;
  figure.MoveTo(dc_.position);
  AddArc(figure, centre.x, centre.y, radius, radius, start, sweep, true);
  const Path::Element& last = figure.Elements().back();
  // AddArc always adds at least one curve after its line, so the last element has a third point.
  dc_.position = last.points[2];
  Draw(figure, PathPaint::kStroke);
}

// Bounds at 8, the polygon count at 24, the total point count at 28, the counts array at 32 and
// the points straight after it.
void Playback::PolyPoly(const Record& r, bool small) {
  r.Need(32, "poly-polygon");
  // Both counts are widened before the multiplications, so the size check covers the counts array
  // and every point without wrapping. Example: 2 polygons of 7 small points in all need 32 + 8 +
  // 28 = 68 bytes.
  const std::uint64_t polys = r.U32(24), total = r.U32(28);
  const std::uint64_t counts_at = 32, points_at = counts_at + polys * 4;
  r.Need(points_at + total * (small ? 4 : 8), "poly-polygon");
  const bool closed = r.type == emf::kPolyPolygon || r.type == emf::kPolyPolygon16;
  Path figure;
  std::uint64_t next = 0;
  for (std::uint64_t i = 0; i < polys; ++i) {
    const std::uint64_t count = r.U32(counts_at + 4 * i);
    // Each polygon's count is checked against the points not yet used, so reads never go past the
    // total that was checked.
    if (count > total - next) throw MetafileError("poly-polygon counts exceed its points", r.offset);
    for (std::uint64_t k = 0; k < count; ++k, ++next) {
      const std::size_t at = points_at + next * (small ? 4 : 8);
      const PointF p = small ? PointF{static_cast<double>(GetI16(r.data, at)), static_cast<double>(GetI16(r.data, at + 2))}
                             : r.Point(at);
      if (k == 0) figure.MoveTo(p);
      else figure.LineTo(p);
    }
    // Polygons are closed and filled; polylines stay open.
    if (closed && count > 0) figure.Close();
  }
  // When every count is zero there is nothing to draw; the current position is never changed here.
  if (figure.Empty()) return;
  Draw(figure, closed ? PathPaint::kStrokeAndFill : PathPaint::kStroke);
}

// The point list is followed by one type byte for each point.
void Playback::PolyDraw(const Record& r, bool small) {
  std::vector<PointF> points = Points(r, small);
  const std::size_t types_at = 28 + points.size() * (small ? 4 : 8);
  r.Need(types_at + points.size(), "poly-draw");
  Path figure;
  // Drawing starts from the current position, so a leading line or curve continues from it.
  figure.MoveTo(dc_.position);
  for (std::size_t i = 0; i < points.size(); ++i) {
    const auto type = static_cast<std::uint8_t>(r.data[types_at + i]);
    // Masking with kPtMoveTo keeps the kind of the point and drops the close-figure flag, which is
    // tested after the point is added.
    const std::uint8_t kind = type & emf::kPtMoveTo;
    if (kind == emf::kPtMoveTo) {
      figure.MoveTo(points[i]);
    } else if (kind == emf::kPtLineTo) {
      figure.LineTo(points[i]);
    } else if (kind == emf::kPtBezierTo && i + 2 < points.size()) {
      figure.CurveTo(points[i], points[i + 1], points[i + 2]);
      // A Bézier uses this point and the next two, so the loop skips them.
      i += 2;
    } else {
      continue;  // a Bézier without its three points: left out
    }
    if (type & emf::kPtCloseFigure) figure.Close();
  }
  // The current position becomes the last point even when that point was left out.
  if (!points.empty()) dc_.position = points.back();
  Draw(figure, PathPaint::kStroke);
}

// Fills rectangles in logical coordinates with the full current transform and the given brush.
void Playback::FillWithBrush(const std::vector<RectF>& rects, const Brush& brush) {
  Apply();
  canvas_.Save();
  // A null pen leaves only the fill; Save and Restore put the canvas pen and brush back
  // afterwards.
  canvas_.SetPen({kBlack, 0, PenStyle::kNull});
  canvas_.SetBrush(brush);
  for (const RectF& rect : rects) canvas_.DrawRectangle(rect);
  canvas_.Restore();
}

// Rectangles of a region (RGNDATA): header (size 32, type, count, size, bounds), then RECTLs.
std::vector<RectF> RegionRects(const Record& r, std::string_view region) {
  // An RGNDATA header of 32 bytes with the rectangle count at offset 8, then 16 bytes for each
  // rectangle.
  std::vector<RectF> rects;
  if (region.size() < 32) throw MetafileError("truncated region", r.offset);
  const std::uint64_t count = GetU32(region, 8);
  // The count is 64-bit, so count × 16 cannot wrap. Example: 2 rectangles need 64 bytes.
  if (32 + count * 16 > region.size()) throw MetafileError("truncated region", r.offset);
  for (std::size_t i = 0; i < count; ++i) {
    // A small Record over one rectangle, so Rect and errors use the enclosing record's offset.
    Record rect{0, region.substr(32 + 16 * i, 16), r.offset};
    rects.push_back(rect.Rect(0));
  }
  return rects;
}

// Bounds at 8, region data size at 24, brush handle at 28 and the region data at 32.
void Playback::FillRegion(const Record& r) {
  r.Need(32, "fill region");
  const std::uint32_t handle = r.U32(28);
  Brush brush{kWhite, BrushStyle::kSolid};
  if (handle & emf::kStockObject) {
    // Greys for stock indices 0 to 4, white to black, which needs the stock brush constants up to
    // kBlackBrush to be 0 to 4 in that order.
    static constexpr std::uint8_t kGreys[] = {255, 192, 128, 64, 0};
    const std::uint32_t stock = handle & ~emf::kStockObject;
    if (stock <= emf::kBlackBrush) brush.color = {kGreys[stock], kGreys[stock], kGreys[stock]};
    // The null stock brush fills nothing; any other stock index keeps white.
    if (stock == emf::kNullBrush) return;
  } else if (auto* b = std::get_if<Brush>(&Slot(r, handle))) {
    // A slot that holds no brush keeps the white default; a handle outside the table throws in
    // Slot.
    brush = *b;
  }
  FillWithBrush(RegionRects(r, r.Slice(32, r.U32(24), "region")), brush);
}

Font Playback::CanvasFont(const ResolvedFont& resolved, double em) const {
  Font font;
  // The resolved face's own family is used, so fallback faces keep their name.
  font.family = resolved.face->FamilyName();
  font.height = em;
  font.bold = dc_.font.bold;
  font.italic = dc_.font.italic;
  font.charset = dc_.font.charset;
  font.color = dc_.text_color;
  return font;
}

// The fixed part holds the bounds at 8 and an EMRTEXT from 36: reference point, count, string
// offset, options, rectangle at 56 and advances offset at 72.
void Playback::Text(const Record& r) {
  r.Need(emf::kExtTextOutFixedSize, "text");
  // The point where text starts, before alignment moves it.
  PointF reference = r.Point(36);
  std::uint64_t count = r.U32(44);
  std::uint32_t options = r.U32(52);
  bool pdy = options & emf::kEtoPdy;
  // The count is in UTF-16 units and the string offset counts from the record's start; both slices
  // are checked even when count is 0.
  std::string_view units = r.Slice(r.U32(48), count * 2, "text string");
  std::string_view dx_bytes;
  // A zero offset means no advances. With ETO_PDY each unit has an x and a y advance. Example: 5
  // units with ETO_PDY need 40 bytes.
  if (r.U32(72) != 0) dx_bytes = r.Slice(r.U32(72), count * 4 * (pdy ? 2 : 1), "text advances");
  if (count == 0) return;
  // With TA_UPDATECP the text starts at the current position and the record's reference point is
  // ignored.
  if (dc_.text_align & emf::kTaUpdateCp) reference = dc_.position;
  std::optional<RectF> clip;
  if (options & emf::kEtoClipped) clip = r.Rect(56);
  // ETO_OPAQUE fills the record's rectangle with the background colour before the text is drawn.
  if (options & emf::kEtoOpaque) FillWithBrush({r.Rect(56)}, {dc_.bk_color, BrushStyle::kSolid});

  // The size 10 serves only to pick a face and read its metrics; the size drawn comes from em
  // below.
  FontRequest request{dc_.font.family, 10, dc_.font.bold, dc_.font.italic, dc_.font.charset};
  ResolvedFont resolved = canvas_.Fonts().Resolve(request);
  const FontMetrics& m = resolved.face->Metrics();
  // A negative height is the em itself, a positive one is a cell height turned into an em with the
  // face's ascent and descent, and zero gives 12. Example: height 20, 2048 units per em, ascent
  // 1854 and descent 434 give 20 × 2048 / 2288 ≈ 17.9.
  double em = dc_.font.height < 0   ? -dc_.font.height
              : dc_.font.height > 0 ? dc_.font.height * m.units_per_em / std::max(1, m.win_ascent + m.win_descent)
                                    : 12;
  // Font units to logical units.
  double scale = em / m.units_per_em;
  Font font = CanvasFont(resolved, em);

  // Glyphs and their pen positions relative to the reference point; the characters they were
  // shaped from (none for glyph indices), for canvases that write text rather than shapes.
  std::vector<std::pair<GlyphRun, std::vector<PointF>>> runs;
  std::string text;
  // With ETO_PDY entry i is at 8i, with its y 4 bytes further on; without it, entry i is at 4i and
  // axis is ignored.
  auto dx_at = [&](std::size_t i, int axis) { return static_cast<double>(GetI32(dx_bytes, (pdy ? 8 * i + 4 * axis : 4 * i))); };
  double width = 0;
  // Glyph-index text: each 16-bit unit is a glyph ID, its cluster is its index and the text stays
  // empty.
  if (options & emf::kEtoGlyphIndex) {
    GlyphRun run;
    run.font = resolved;
    std::vector<PointF> origins;
    PointF pen{0, 0};
    for (std::size_t i = 0; i < count; ++i) {
      std::uint32_t glyph = GetU16(units, 2 * i);
      // The glyph's x and y advance and offset are zero here, because origins carries the
      // positions.
      run.glyphs.push_back({glyph, static_cast<std::uint32_t>(i), 0, 0, 0});
      origins.push_back(pen);
      // Advances come from the record when it has them, otherwise from the face's own advance at
      // this size.
      pen.x += dx_bytes.empty() ? resolved.face->GlyphAdvance(glyph) * scale : dx_at(i, 0);
      if (pdy && !dx_bytes.empty()) pen.y += dx_at(i, 1);
    }
    // The run's width is how far the pen went along x.
    width = pen.x;
    runs.push_back({std::move(run), std::move(origins)});
  } else {
    // The text as UTF-8, with the pen position at which each character's bytes start, to place
    // the glyphs of a cluster at the advance of the character that begins it.
    std::vector<double> start_of_byte;
    // The sum of the record's advances, used for text width when advances are present.
    double pen = 0;
    for (std::size_t i = 0; i < count; ++i) {
      char32_t c = GetU16(units, 2 * i);
      // A high surrogate followed by a low one forms one code point; an unpaired surrogate becomes
      // U+FFFD.
      bool pair = c >= 0xD800 && c <= 0xDBFF && i + 1 < count && GetU16(units, 2 * i + 2) >= 0xDC00 &&
                  GetU16(units, 2 * i + 2) <= 0xDFFF;
      if (pair) c = 0x10000 + ((c - 0xD800) << 10) + (GetU16(units, 2 * i + 2) - 0xDC00);
      else if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
      std::size_t before = text.size();
      AppendUtf8(text, c);
      // Bytes that do not start a character are marked −1. Example: "aé" gives byte 0 at pen 0,
      // byte 1 at the advance of 'a' and byte 2 as −1.
      start_of_byte.resize(text.size(), -1);
      start_of_byte[before] = pen;
      // The record has one advance per UTF-16 unit, so a surrogate pair adds both of its advances.
      if (!dx_bytes.empty()) pen += dx_at(i, 0);
      if (pair) {
        ++i;
        if (!dx_bytes.empty()) pen += dx_at(i, 0);
      }
    }
    // The text is shaped left to right at em with the requested face, which may split it into runs
    // in fallback faces.
    ShapedText shaped = ShapeText(canvas_.Fonts(), request, text, em, TextDirection::kLeftToRight);
    double natural = 0;
    for (GlyphRun& run : shaped.runs) {
      std::vector<PointF> origins;
      for (const ShapedGlyph& g : run.glyphs) {
        double x = natural;
        // A glyph whose cluster starts a character takes that character's position from the
        // advances; other glyphs follow the shaper's own advances.
        if (!dx_bytes.empty() && g.cluster < start_of_byte.size() && start_of_byte[g.cluster] >= 0) x = start_of_byte[g.cluster];
        // The shaper's y offset is negated for the y-down canvas.
        origins.push_back({x + g.x_offset, -g.y_offset});
        // The natural pen always moves on, even for glyphs placed from the record's advances.
        natural += g.x_advance;
      }
      runs.push_back({std::move(run), std::move(origins)});
    }
    // The record's advances set the width when present, otherwise the shaped width.
    width = dx_bytes.empty() ? natural : pen;
  }

  // Centre is tested with all its bits before the right flag, because GDI's centre value includes
  // the right flag's bit.
  if ((dc_.text_align & emf::kTaCenter) == emf::kTaCenter) reference.x -= width / 2;
  else if (dc_.text_align & emf::kTaRight) reference.x -= width;
  // Baseline alignment is likewise tested with all its bits before bottom, and leaves the point on
  // the baseline.
  if ((dc_.text_align & emf::kTaBaseline) == emf::kTaBaseline) {
  } else if (dc_.text_align & emf::kTaBottom) {
    // Bottom alignment raises the baseline by the face's descent.
    reference.y -= m.win_descent * scale;
  } else {
    // Top alignment, the default, lowers the baseline by the face's ascent so the cell's top sits
    // at the reference point.
    reference.y += m.win_ascent * scale;
  }
  // The current position moves along x only, by the text width.
  if (dc_.text_align & emf::kTaUpdateCp) dc_.position.x += width;

  Apply();
  // A font with escapement is drawn turned about the record's own reference point, not about the
  // aligned one.
  bool turned = dc_.font.escapement != 0;
  if (turned) {
    PointF origin = r.Point(36);
    canvas_.Save();
    // The rotation is applied before the transform Apply has just set, so it works in logical
    // coordinates.
    canvas_.SetTransform(Matrix::Translation(-origin.x, -origin.y)
                             .Then(Matrix::Rotation(dc_.font.escapement))
                             .Then(Matrix::Translation(origin.x, origin.y))
                             .Then(canvas_.Transform()));
  }
  for (auto& [run, origins] : runs) {
    // Origins relative to the run become positions in logical coordinates.
    for (PointF& p : origins) p = {p.x + reference.x, p.y + reference.y};
    Font run_font = CanvasFont(run.font, em);
    // Each run carries the whole UTF-8 text, which is empty for glyph indices, and starts at its
    // first origin.
    PlacedGlyphRun placed{run, text, run_font, origins, origins.empty() ? reference : origins[0]};
    canvas_.DrawGlyphs(placed, clip ? &*clip : nullptr);
  }
  // Decorations are clipped to the record's rectangle only when ETO_CLIPPED asked for it, and are
  // drawn before the rotation is undone so they turn with the text.
  if (dc_.font.underline || dc_.font.strikeout) {
    if (clip) {
      canvas_.Save();
      canvas_.IntersectClipRect(*clip);
    }
    Decorations(m, scale, reference, width);
    if (clip) canvas_.Restore();
  }
  if (turned) canvas_.Restore();
}

// Underline and strike-out of a font that asks for them, as bars in the text colour measured
// from the face, like the canvases draw them for their own text.
void Playback::Decorations(const FontMetrics& m, double scale, PointF baseline, double width) {
  // Save and Restore put back the pen and brush that Apply had set.
  canvas_.Save();
  canvas_.SetPen({dc_.text_color, 0, PenStyle::kNull});
  canvas_.SetBrush({dc_.text_color, BrushStyle::kSolid});
  auto bar = [&](int top_units, int thickness_units) {
    const double top = baseline.y - top_units * scale;
    // Bars are at least one unit thick, so thin strokes stay visible at small sizes.
    canvas_.DrawRectangle({baseline.x, top, baseline.x + width, top + std::max(1.0, thickness_units * scale)});
  };
  // The underline position is measured upward from the baseline in font units, so a negative
  // position puts the bar below it.
  if (dc_.font.underline) bar(m.underline_position, m.underline_thickness);
  // The strike-out bar spans from position + thickness down to position. Example: position 500,
  // thickness 100, scale 0.02: the bar covers 10 to 12 units above the baseline.
  if (dc_.font.strikeout) bar(m.strikeout_position + m.strikeout_thickness, m.strikeout_thickness);
  canvas_.Restore();
}

// StretchDIBits: destination at 24, source rectangle at 32 to 44, header offset and size at 48 and
// 52, bits offset and size at 56 and 60, destination size at 72 and 76. The raster operation is
// not consulted.
void Playback::Bitmap(const Record& r) {
  r.Need(emf::kStretchDiBitsFixedSize, "bitmap");
  // Offsets count from the record's start, and both parts are checked to lie inside the record.
  std::string_view info = r.Slice(r.U32(48), r.U32(52), "bitmap header");
  std::string_view bits = r.Slice(r.U32(56), r.U32(60), "bitmap bits");
  std::string error;
  std::optional<Image> image = DecodeDib(info, bits, &error);
  if (!image) throw MetafileError("bad bitmap: " + error, r.offset);
  std::int64_t sx = r.I32(32), sy = r.I32(36), sw = r.I32(40), sh = r.I32(44);
  // A source rectangle that is empty or reaches outside the image shows the whole image.
  if (sx < 0 || sy < 0 || sw <= 0 || sh <= 0 || sx + sw > image->width || sy + sh > image->height) {
    sx = 0, sy = 0, sw = image->width, sh = image->height;
  }
  if (sw != image->width || sh != image->height) {
    // A positive height in the header marks a bottom-up bitmap. Example: height 100, source y 10
    // and height 20 copy from row 70 of the decoded image.
    Image part(static_cast<int>(sw), static_cast<int>(sh));
    // Source y counts from the bottom row in a bottom-up bitmap.
    std::int64_t top = GetI32(info, 8) > 0 ? image->height - sy - sh : sy;
    for (int y = 0; y < sh; ++y)
      for (int x = 0; x < sw; ++x) part.At(x, y) = image->At(static_cast<int>(sx + x), static_cast<int>(top + y));
    image = std::move(part);
  }
  // The destination size is taken as stored, so negative sizes pass straight to the canvas.
  PointF at = r.Point(24);
  RectF dest{at.x, at.y, at.x + r.I32(72), at.y + r.I32(76)};
  ShowBitmap(dest, *image);
}

// The picture is drawn with the full current transform, so the destination is in logical
// coordinates.
void Playback::ShowBitmap(const RectF& dest, const Image& image) {
  Apply();
  canvas_.DrawBitmap(dest, image);
}

// The part of a bitmap that a record's source rectangle names (all of it when that lies outside).
Image SourcePart(Image image, std::int64_t sx, std::int64_t sy, std::int64_t sw, std::int64_t sh) {
  // The image is taken by value, so the whole image can be returned without copying pixels. Rows
  // are counted from the decoded image's top.
  if (sx < 0 || sy < 0 || sw <= 0 || sh <= 0 || sx + sw > image.width || sy + sh > image.height ||
      (sw == image.width && sh == image.height))
    return image;
  Image part(static_cast<int>(sw), static_cast<int>(sh));
  for (int y = 0; y < sh; ++y)
    for (int x = 0; x < sw; ++x) part.At(x, y) = image.At(static_cast<int>(sx + x), static_cast<int>(sy + y));
  return part;
}

// BitBlt, StretchBlt, MaskBlt, AlphaBlend and TransparentBlt: the source bitmap on the destination
// rectangle for the raster operations that show it, the brush for a pattern copy, nothing else.
void Playback::Blt(const Record& r) {
  // BitBlt and MaskBlt carry no source size; the other three carry one at 100 and 104, after a
  // larger fixed part.
  r.Need(emf::kBitBltFixedSize, "bitmap");
  const bool stretched = r.type != emf::kBitBlt && r.type != emf::kMaskBlt;
  if (stretched) r.Need(emf::kStretchBltFixedSize, "bitmap");
  const PointF at = r.Point(24);
  const RectF dest{at.x, at.y, at.x + r.I32(32), at.y + r.I32(36)};
  const std::uint32_t rop = r.U32(40);
  // Four raster operations show the source and are drawn as plain copies; AlphaBlend and
  // TransparentBlt keep other data in the raster operation field and always show the source.
  const bool shows_source = r.type == emf::kAlphaBlend || r.type == emf::kTransparentBlt || rop == emf::kSrcCopy ||
                            rop == emf::kSrcInvert || rop == emf::kSrcAnd || rop == emf::kSrcPaint;
  if (!shows_source) {
    // PATCOPY fills the destination with the current brush; every other raster operation draws
    // nothing.
    if (rop == emf::kPatCopy) FillWithBrush({dest}, dc_.brush);
    return;
  }
  // Header offset and size at 84 and 88, bits offset and size at 92 and 96; a record without a
  // bitmap draws nothing.
  const std::uint32_t info_size = r.U32(88), bits_size = r.U32(96);
  if (info_size == 0 || bits_size == 0) return;
  std::string_view info = r.Slice(r.U32(84), info_size, "bitmap header");
  std::string_view bits = r.Slice(r.U32(92), bits_size, "bitmap bits");
  std::string error;
  std::optional<Image> image = DecodeDib(info, bits, &error);
  if (!image) throw MetafileError("bad bitmap: " + error, r.offset);
  // For AlphaBlend byte 43 holds the blend function's alpha format. Per-pixel alpha is used only
  // for 32-bit uncompressed bitmaps, whose header keeps the bit count at 14 and the compression at
  // 16.
  if (r.type == emf::kAlphaBlend && (r.data[43] & emf::kAcSrcAlpha) && GetU16(info, 14) == 32 && GetU32(info, 16) == emf::kBiRgb) {
    // Per-pixel alpha, the colours premultiplied by it: straight colours for the canvas.
    const std::int32_t height = GetI32(info, 8);
    // 32-bit rows are four bytes per pixel and need no padding.
    const std::size_t stride = static_cast<std::size_t>(image->width) * 4;
    for (int y = 0; y < image->height; ++y) {
      const std::size_t row = static_cast<std::size_t>(height > 0 ? image->height - 1 - y : y) * stride;
      for (int x = 0; x < image->width; ++x) {
        // The fourth byte of each 32-bit pixel is its alpha.
        const std::uint32_t a = static_cast<unsigned char>(bits[row + static_cast<std::size_t>(x) * 4 + 3]);
        const std::uint32_t p = image->At(x, y);
        // The premultiplied colour is divided by alpha with rounding and capped at 255; zero alpha
        // gives 0. Example: alpha 128 and colour 64 give (16320 + 64) / 128 = 128.
        auto straight = [a](std::uint32_t c) { return static_cast<std::uint8_t>(a ? std::min<std::uint32_t>(255, (c * 255 + a / 2) / a) : 0); };
        image->At(x, y) = Argb(static_cast<std::uint8_t>(a), straight(RedOf(p)), straight(GreenOf(p)), straight(BlueOf(p)));
      }
    }
  }
  if (r.type == emf::kTransparentBlt) {
    // For TransparentBlt the raster operation field holds the COLORREF to drop.
    const Color key = Color::FromColorRef(rop);
    for (std::uint32_t& p : image->pixels)
      if (RedOf(p) == key.r && GreenOf(p) == key.g && BlueOf(p) == key.b) p = 0;
  }
  const std::int64_t sx = r.I32(44), sy = r.I32(48);
  // Without a source size, the source is as large as the destination, truncated to whole pixels.
  const std::int64_t sw = stretched ? r.I32(100) : static_cast<std::int64_t>(dest.Width());
  const std::int64_t sh = stretched ? r.I32(104) : static_cast<std::int64_t>(dest.Height());
  ShowBitmap(dest, SourcePart(std::move(*image), sx, sy, sw, sh));
}

// IntersectClipRect works in logical coordinates with the full transform.
void Playback::Clip(const Record& r) {
  if (r.type == emf::kIntersectClipRect) {
    r.Need(24, "clip");
    Apply();
    canvas_.IntersectClipRect(r.Rect(8));
    return;
  }
  // ExtSelectClipRgn: region size at 8, mode at 12, RGNDATA from 16.
  r.Need(16, "clip region");
  std::uint32_t size = r.U32(8), mode = r.U32(12);
  std::string_view region = r.Slice(16, size, "clip region");
  std::vector<RectF> rects;
  // Size 0 stands for no region.
  if (size > 0) rects = RegionRects(r, region);
  Apply(false);
  canvas_.SetTransform(placement_.Then(base_));  // region rectangles are in device units
  // RGN_COPY replaces the clip; with no region the clip is simply removed.
  if (mode == emf::kRgnCopy) {
    canvas_.ResetClip();
    if (!rects.empty()) canvas_.IntersectClip(rects);
  } else if (mode == emf::kRgnAnd) {
    // RGN_AND with no region intersects with an empty rectangle, so nothing drawn later shows.
    // Other modes leave the clip as it is.
    canvas_.IntersectClip(rects.empty() ? std::vector<RectF>{{0, 0, 0, 0}} : rects);
  }
}

// Each SaveDC saves both the device context and the canvas state, so Pop can undo both together.
void Playback::Push() {
  if (saved_.size() >= kMaxSaveDepth) return;
  saved_.push_back(dc_);
  canvas_.Save();
}

// Needs a saved state; every caller checks that saved_ is not empty first.
void Playback::Pop() {
  dc_ = saved_.back();
  saved_.pop_back();
  canvas_.Restore();
}

bool Playback::Play(const Record& r) {
  // Each lambda checks the record's length before reading its one value or POINTL at 8.
  auto value = [&] { r.Need(12, "state"); return r.U32(8); };
  auto point = [&] { r.Need(16, "point"); return r.Point(8); };
  switch (r.type) {
    // Ends the loop in EmfPlayer::Play; nothing after this record is read.
    case emf::kEof: return false;
    case emf::kSetMapMode: dc_.map_mode = value(); break;
    case emf::kSetWindowExtEx: dc_.window_ext = point(); break;
    case emf::kSetWindowOrgEx: dc_.window_org = point(); break;
    case emf::kSetViewportExtEx: dc_.viewport_ext = point(); break;
    case emf::kSetViewportOrgEx: dc_.viewport_org = point(); break;
    // WINDING maps to non-zero and anything else to even-odd.
    case emf::kSetPolyFillMode: dc_.fill_rule = value() == emf::kWinding ? FillRule::kNonZero : FillRule::kEvenOdd; break;
    case emf::kSetTextAlign: dc_.text_align = value(); break;
    case emf::kSetTextColor: dc_.text_color = Color::FromColorRef(value()); break;
    case emf::kSetBkColor: dc_.bk_color = Color::FromColorRef(value()); break;
    case emf::kSetArcDirection: dc_.arc_direction = value(); break;
    case emf::kMoveToEx:
      // Inside a path bracket a move also starts a new subpath.
      dc_.position = point();
      if (in_path_) path_.MoveTo(dc_.position);
      break;
    case emf::kLineTo: {
      PointF to = point();
      if (in_path_) {
        path_.LineTo(to);
      } else {
        Apply();
        canvas_.DrawLine(dc_.position, to);
      }
      dc_.position = to;
      break;
    }
    case emf::kSetWorldTransform:
    case emf::kModifyWorldTransform: {
      // An XFORM of six 32-bit floats at 8; ModifyWorldTransform adds its mode at 32.
      r.Need(r.type == emf::kSetWorldTransform ? 32 : 36, "transform");
      Matrix m{GetF32(r.data, 8), GetF32(r.data, 12), GetF32(r.data, 16), GetF32(r.data, 20), GetF32(r.data, 24), GetF32(r.data, 28)};
      // Summing the six values rejects any NaN or infinity, and also finite values large enough
      // for the sum to overflow.
      if (!std::isfinite(m.m11 + m.m12 + m.m21 + m.m22 + m.dx + m.dy)) throw MetafileError("bad transform", r.offset);
      std::uint32_t mode = r.type == emf::kSetWorldTransform ? emf::kMwtSet : r.U32(32);
      // Left multiply applies the new matrix before the current world transform, right multiply
      // after it; an unknown mode leaves it unchanged.
      if (mode == emf::kMwtIdentity) dc_.world = Matrix{};
      else if (mode == emf::kMwtLeftMultiply) dc_.world = m.Then(dc_.world);
      else if (mode == emf::kMwtRightMultiply) dc_.world = dc_.world.Then(m);
      else if (mode == emf::kMwtSet) dc_.world = m;
      break;
    }
    case emf::kSaveDc: Push(); break;
    case emf::kRestoreDc: {
      // Negative values are relative and pop that many states. A positive n restores the nth saved
      // state, leaving n − 1 on the stack. Example: with 3 saved, n = 2 pops 2 and n = 4 pops
      // none.
      std::int32_t relative = static_cast<std::int32_t>(value());
      std::size_t pops = relative < 0 ? static_cast<std::size_t>(-static_cast<std::int64_t>(relative))
                                      : saved_.size() >= static_cast<std::size_t>(relative) && relative > 0
                                            ? saved_.size() - relative + 1 : 0;
      // Pops never go past an empty stack. Example: −2 with 1 saved pops once.
      for (std::size_t i = 0; i < pops && !saved_.empty(); ++i) Pop();
      break;
    }
    // The value is read only to check the record's length before SelectObject reads the handle.
    case emf::kSelectObject: value(); SelectObject(r); break;
    // The slot is emptied, so selecting it later changes nothing.
    case emf::kDeleteObject: Slot(r, value()) = std::monostate{}; break;
    case emf::kCreatePen: case emf::kExtCreatePen: case emf::kCreateBrushIndirect: case emf::kExtCreateFontIndirectW:
      CreateObject(r);
      break;
    case emf::kPolyBezier: case emf::kPolygon: case emf::kPolyline: case emf::kPolyBezierTo: case emf::kPolylineTo:
      Poly(r, false);
      break;
    case emf::kPolyBezier16: case emf::kPolygon16: case emf::kPolyline16: case emf::kPolyBezierTo16: case emf::kPolylineTo16:
      Poly(r, true);
      break;
    case emf::kRectangle: case emf::kEllipse: case emf::kRoundRect: Figure(r); break;
    case emf::kArc: Arc(r); break;
    case emf::kChord: case emf::kPie: case emf::kArcTo: ArcFigure(r); break;
    case emf::kAngleArc: AngleArc(r); break;
    case emf::kPolyPolyline: case emf::kPolyPolygon: PolyPoly(r, false); break;
    case emf::kPolyPolyline16: case emf::kPolyPolygon16: PolyPoly(r, true); break;
    case emf::kPolyDraw: PolyDraw(r, false); break;
    case emf::kPolyDraw16: PolyDraw(r, true); break;
    case emf::kFillRgn: FillRegion(r); break;
    // The bracket ends and its figures are dropped without clipping.
    case emf::kSelectClipPath: in_path_ = false; path_ = Path(); break;  // path clips are not kept
    case emf::kBeginPath: in_path_ = true; path_ = Path(); break;
    // The collected path stays for a later fill or stroke record.
    case emf::kEndPath: in_path_ = false; break;
    case emf::kAbortPath: in_path_ = false; path_ = Path(); break;
    case emf::kCloseFigure: if (in_path_) path_.Close(); break;
    // The path is drawn with the current state and cleared whether the bracket is open or closed.
    case emf::kFillPath: case emf::kStrokePath: case emf::kStrokeAndFillPath:
      Apply();
      canvas_.DrawPath(path_, r.type == emf::kFillPath ? PathPaint::kFill
                              : r.type == emf::kStrokePath ? PathPaint::kStroke : PathPaint::kStrokeAndFill);
      path_ = Path();
      break;
    case emf::kIntersectClipRect: case emf::kExtSelectClipRgn: Clip(r); break;
    case emf::kExtTextOutW: Text(r); break;
    case emf::kStretchDiBits: Bitmap(r); break;
    case emf::kBitBlt: case emf::kStretchBlt: case emf::kMaskBlt: case emf::kAlphaBlend: case emf::kTransparentBlt:
      Blt(r);
      break;
    // Records not listed, including comments and palette records, are skipped, and playback goes
    // on.
    default: break;  // state the canvas has no use for, or records this player does not draw
  }
  return true;
}

// Offsets follow the EMF header record: bounds at 8, frame at 24, signature at 40, record count at
// 52, handle count at 56, device size in pixels at 72 and in millimetres at 80.
EmfHeader ReadHeader(std::string_view bytes) {
  // 88 bytes cover every field read here.
  if (bytes.size() < 88) throw MetafileError("too short for an EMF header", 0);
  Record r{GetU32(bytes, 0), bytes, 0};
  std::uint32_t size = r.U32(4);
  if (r.type != emf::kHeader || r.U32(40) != emf::kSignature) throw MetafileError("not an EMF (no header signature)", 0);
  // The header's size is where the first record starts, so it must be aligned and inside the data.
  if (size < 88 || size % 4 || size > bytes.size()) throw MetafileError("bad header size", 0);
  EmfHeader h;
  Record header{r.type, bytes.substr(0, size), 0};
  h.bounds = {header.I32(8), header.I32(12), header.I32(16), header.I32(20)};
  h.frame = {header.I32(24), header.I32(28), header.I32(32), header.I32(36)};
  h.records = header.U32(52);
  // A 16-bit count that sets the size of the object table.
  h.handles = GetU16(bytes, 56);
  h.device_pixels = {header.I32(72), header.I32(76)};
  // Used with device_pixels by FramePixels and Page to get pixels per millimetre.
  h.device_millimeters = {header.I32(80), header.I32(84)};
  return h;
}

}  // namespace

// The header is read and checked at construction, so a malformed metafile throws before anything
// is played.
EmfPlayer::EmfPlayer(std::string_view bytes) : bytes_(bytes), header_(ReadHeader(bytes)) {}

RectF EmfPlayer::FramePixels() const { return Playback::FramePixels(header_); }

void EmfPlayer::Play(Canvas& canvas, const RectF& dest) const {
  // The outer Save comes before Playback is built, so base_ is the caller's transform and every
  // state change by the metafile is undone on return.
  canvas.Save();
  Playback playback(header_, canvas, dest);
  try {
    // The first record follows the header, whose size ReadHeader has checked.
    std::size_t pos = GetU32(bytes_, 4);
    for (;;) {
      // Running out of data without an end-of-file record is an error.
      if (pos == bytes_.size()) throw MetafileError("missing end-of-file record", pos);
      if (bytes_.size() - pos < 8) throw MetafileError("truncated record header", pos);
      std::uint32_t type = GetU32(bytes_, pos), size = GetU32(bytes_, pos + 4);
      // Records are at least 8 bytes and aligned to 4, so pos advances by a positive multiple of 4
      // each time.
      if (size < 8 || size % 4 != 0) throw MetafileError("bad record size " + std::to_string(size), pos);
      // Compared with the bytes that remain, so pos + size cannot wrap.
      if (size > bytes_.size() - pos) throw MetafileError("record runs past the end of the metafile", pos);
      // Each record gets a view of exactly its own bytes, so the Need checks keep every read
      // inside that record.
      if (!playback.Play(Record{type, bytes_.substr(pos, size), pos})) break;
      pos += size;
    }
  } catch (...) {
    // On any exception the open SaveDC states are popped and the outer Save is restored before the
    // exception goes on to the caller.
    playback.Finish();
    canvas.Restore();
    throw;
  }
  // Pops the remaining SaveDC states first, so the Restore that follows matches the Save at the
  // start.
  playback.Finish();
  canvas.Restore();
}

}  // namespace rs
