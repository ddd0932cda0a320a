// A canvas that draws into a PDF page's content stream, so that views draw themselves into a PDF
// exactly as they draw on the raster canvas: lines, figures and fills as vector paths, text as
// real text in the document's embedded font subsets (glyphs and places as the shaper gave them,
// with the text they stand for recorded for the ToUnicode maps), pictures as image objects.
//
// Units: canvas units are report pixels (96 per inch, y downward); the page is `page_height`
// points high, and a canvas unit is 0.75 point. The canvas transform applies on top.
//
// Graphics state: clips are clipping paths, kept between "q" and "Q". A clip is written only when
// something is drawn that may reach outside it (a memo's text inside its box needs none), and a
// saved level writes its "q" only when it writes a clip (colours, widths and fonts are set before
// each use anyway, and remembered), so views that only paint inside their boxes leave no nesting
// behind. ResetClip, which a PDF cannot express, closes every open level; the clips of the levels
// below are written again when something is drawn after they are restored. A zero or non-finite
// transform draws nothing.
//
// One canvas per page, on the export's thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exports/pdf/pdf_content.h"
#include "exports/pdf/pdf_document.h"
#include "platform/canvas/canvas.h"
#include "platform/image/jpeg_info.h"

namespace rs::pdf {

class PdfCanvas : public Canvas {
 public:
  PdfCanvas(PdfDocument& document, PdfContent& content, PdfPageResources& resources, double page_height);
  ~PdfCanvas() override;

  // The JPEG picture as it is (DCT filter), stretched to `dest` (user units).
  void DrawJpeg(const RectF& dest, std::string_view jpeg, const JpegInfo& info);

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
  // Painting parameters the stream has set; empty: unknown, write them again.
  struct PaintState {
    std::optional<Color> fill, stroke;
    std::optional<double> width;
    int cap = -1, join = -1;
    std::string dash;
    const PdfFont* font = nullptr;
    double font_size = -1;
  };
  // A clipping path in page space; `box` its rectangle when it is one axis-aligned rectangle.
  struct Clip {
    std::string path;  // the path with "W n"
    std::optional<RectF> box;
  };
  struct Level {
    std::vector<Clip> clips;     // every clip in force at this level, in order
    std::vector<bool> written;   // per clip: in force in the stream's graphics state here
    bool opened = false;         // its "q" is written
    PaintState saved;            // the painting parameters at its "q", back after its "Q"
  };
  class PagePath;
  class ClusterTexts;
  // A glyph of the run being drawn: its place in the run, its index in the embedded font.
  struct ShownGlyph {
    std::size_t index;
    std::uint32_t id;
    const PdfFont::Glyph* glyph;
  };

  void CollectGlyphs(const PlacedGlyphRun& run, const std::shared_ptr<const FontFace>& embedded, PdfFont& font);
  std::optional<RectF> InkBox(const PlacedGlyphRun& run, const Matrix& m) const;

  Matrix ToPage() const;
  void PushLevel();
  void PopLevel();
  void OpenLevel();
  void AddClip(Clip clip);
  // Writes the clips in force that the drawing in `box` (page space; none: unknown) may cross.
  void ClipFor(const std::optional<RectF>& box);
  void SetFillColor(Color c);
  void SetStroke(const Pen& pen, double scale);
  void Paint(const PagePath& path, bool fill, bool stroke);
  void FillHatch(const PagePath& path, const Brush& brush);
  void ShowImage(const PdfImage& image, const RectF& dest);

  PdfDocument& document_;
  PdfContent& content_;
  PdfPageResources& resources_;
  double page_height_;
  std::vector<Level> levels_;
  PaintState paint_;
  std::vector<ShownGlyph> shown_;  // of the run being drawn; kept to reuse its memory
};

}  // namespace rs::pdf
