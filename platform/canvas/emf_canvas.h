// A canvas that records what is drawn as an enhanced metafile (EMF, the published [MS-EMF]
// format) that other programs open and emf_player.h plays back.
//
// Units: the canvas unit is one pixel of a 96-dpi reference device; the picture frame is
// width × height units. Logical coordinates are canvas units × 16 (an anisotropic mapping mode
// scales them back), so positions keep 1/16 pixel of precision in integer records. The canvas
// transform becomes the EMF world transform. Pens, brushes and fonts are created once per
// distinct value and kept for the whole metafile.
//
// Text: each shaped run becomes one ExtTextOutW in the face it was shaped with (fallback faces
// included): by default with glyph indices and exact positions (ETO_GLYPH_INDEX), optionally as
// characters with per-character advances, which readers without the same fonts handle better
// (right-to-left runs are then stored in display order).
//
// Pictures become StretchDIBits records of 24-bit bitmaps; transparency is flattened onto white.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "platform/canvas/canvas.h"
#include "platform/canvas/emf_record_writer.h"

namespace rs {

class EmfCanvas : public Canvas {
 public:
  enum class TextMode { kGlyphIndices, kCharacters };
  struct Options {
    TextMode text_mode = TextMode::kGlyphIndices;
    std::string description;  // UTF-8; stored in the header
  };
  static constexpr double kLogicalPerUnit = 16;

  EmfCanvas(FontService& fonts, double width, double height, const Options& options);
  EmfCanvas(FontService& fonts, double width, double height) : EmfCanvas(fonts, width, height, Options{}) {}
  ~EmfCanvas() override;

  // Completes the metafile and returns its bytes; drawing afterwards is not allowed.
  std::string Finish();

  void IntersectClip(const std::vector<RectF>& region) override;
  void ResetClip() override;
  void DrawPolyline(std::span<const PointF> points) override;
  void DrawPolygon(std::span<const PointF> points) override;
  void DrawRectangle(const RectF& r) override;
  void DrawEllipse(const RectF& bounds) override;
  void DrawArc(const RectF& bounds, double start, double sweep) override;
  void DrawPath(const Path& path, PathPaint paint) override;
  void DrawBitmap(const RectF& dest, const Image& image) override;

 protected:
  void OnSave() override;
  void OnRestore() override;
  void DrawGlyphRun(const PlacedGlyphRun& run, const RectF* clip) override;

 private:
  // What the records written so far have selected in the device context.
  struct Selected {
    Matrix transform;
    std::uint32_t pen = 0, brush = 0, font = 0;
    std::uint32_t text_color = 0;
    FillRule fill_rule = FillRule::kEvenOdd;
  };
  using FontKey = std::tuple<std::string, std::int32_t, std::int32_t, bool, std::uint8_t>;

  PointL Logical(PointF p) const;
  RectL LogicalRect(const RectF& r) const;
  RectL DeviceBounds(std::span<const PointF> points);
  void PrepareStroke();
  void PrepareFill();
  void PrepareTransform();
  void SelectPen(const Pen& pen);
  void SelectBrush(const Brush& brush);
  void SelectFont(const PlacedGlyphRun& run);
  void AddPathElements(const Path& path);

  EmfRecordWriter writer_;
  Options options_;
  Selected selected_;
  std::vector<Selected> saved_;
  std::uint32_t next_handle_ = 1;
  std::map<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>, std::uint32_t> pens_;
  std::map<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>, std::uint32_t> brushes_;
  std::map<FontKey, std::uint32_t> fonts_;
  double min_x_ = 1e300, min_y_ = 1e300, max_x_ = -1e300, max_y_ = -1e300;  // device bounds drawn
  bool finished_ = false;
};

}  // namespace rs
