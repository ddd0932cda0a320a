// Writes EMF records into a byte string, one function per record type, named after the record
// (layouts in emf_records.h). Knows nothing of canvases: coordinates arrive as logical-unit
// integers. Builder protocol: records in drawing order, then Finish(), once.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/canvas/geometry.h"

namespace rs {

struct RectL {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};
struct PointL {
  std::int32_t x = 0, y = 0;
};

// The LOGFONTW fields the product writes.
struct LogFont {
  std::int32_t height = 0;  // negative: em height
  std::int32_t escapement = 0;
  std::int32_t weight = 400;
  bool italic = false;
  bool underline = false;
  bool strikeout = false;
  std::uint8_t charset = 1;
  std::u16string face_name;  // at most 31 code units are kept
};

class EmfRecordWriter {
 public:
  // frame: picture size in 0.01 mm; device: reference device size in pixels and millimetres.
  EmfRecordWriter(const RectL& frame, PointL device_pixels, PointL device_millimeters, std::u16string_view description);

  void SetMapMode(std::uint32_t mode) { Simple(17, mode); }
  void SetBkMode(std::uint32_t mode) { Simple(18, mode); }
  void SetPolyFillMode(std::uint32_t mode) { Simple(19, mode); }
  void SetStretchBltMode(std::uint32_t mode) { Simple(21, mode); }
  void SetTextAlign(std::uint32_t align) { Simple(22, align); }
  void SetTextColor(std::uint32_t colorref) { Simple(24, colorref); }
  void SetBkColor(std::uint32_t colorref) { Simple(25, colorref); }
  void SelectObject(std::uint32_t handle) { Simple(37, handle); }
  void DeleteObject(std::uint32_t handle) { Simple(40, handle); }
  void RestoreDc(std::int32_t relative) { Simple(34, static_cast<std::uint32_t>(relative)); }
  void SaveDc() { Empty(33); }
  void BeginPath() { Empty(59); }
  void EndPath() { Empty(60); }
  void CloseFigure() { Empty(61); }
  void SetWindowExtEx(PointL p) { Point(9, p); }
  void SetWindowOrgEx(PointL p) { Point(10, p); }
  void SetViewportExtEx(PointL p) { Point(11, p); }
  void SetViewportOrgEx(PointL p) { Point(12, p); }
  void MoveToEx(PointL p) { Point(27, p); }
  void LineTo(PointL p) { Point(54, p); }
  void FillPath(const RectL& bounds) { Bounds(62, bounds); }
  void StrokeAndFillPath(const RectL& bounds) { Bounds(63, bounds); }
  void StrokePath(const RectL& bounds) { Bounds(64, bounds); }
  void Rectangle(const RectL& box) { Bounds(43, box); }
  void Ellipse(const RectL& box) { Bounds(42, box); }
  void IntersectClipRect(const RectL& clip) { Bounds(30, clip); }

  void SetWorldTransform(const Matrix& m);
  void Arc(const RectL& box, PointL start, PointL end);
  // Polyline, polygon, polybezier(to): the 16-bit record when every point fits in 16 bits.
  void Poly(std::uint32_t type32, std::uint32_t type16, std::span<const PointL> points, const RectL& bounds);
  void ExtCreatePen(std::uint32_t handle, std::uint32_t style, std::uint32_t width, std::uint32_t colorref);
  void CreateBrushIndirect(std::uint32_t handle, std::uint32_t style, std::uint32_t colorref, std::uint32_t hatch);
  void ExtCreateFontIndirectW(std::uint32_t handle, const LogFont& font);
  // Device-unit rectangles; an empty list with kRgnCopy removes the clip.
  void ExtSelectClipRgn(std::uint32_t mode, std::span<const RectL> rects);
  // `text` are glyph ids or UTF-16 code units; `dx` one advance per element, or x, y pairs with
  // kEtoPdy in `options`.
  void ExtTextOutW(const RectL& bounds, PointL reference, std::uint32_t options, const RectL& clip,
                   std::u16string_view text, std::span<const std::int32_t> dx);
  // `info` is a BITMAPINFOHEADER with its colour table; `bits` the rows it describes.
  void StretchDiBits(const RectL& bounds, const RectL& dest, std::int32_t source_width, std::int32_t source_height,
                     std::string_view info, std::string_view bits);

  // Writes EOF, completes the header (bounds in device pixels, handle count) and returns the
  // metafile. The writer must not be used afterwards.
  std::string Finish(const RectL& bounds, std::uint16_t handles);

 private:
  void Begin(std::uint32_t type);
  void End();
  void Simple(std::uint32_t type, std::uint32_t value);
  void Empty(std::uint32_t type);
  void Point(std::uint32_t type, PointL p);
  void Bounds(std::uint32_t type, const RectL& r);
  void PutRect(const RectL& r);

  std::string out_;
  std::size_t record_start_ = 0;
  std::uint32_t records_ = 0;
};

}  // namespace rs
