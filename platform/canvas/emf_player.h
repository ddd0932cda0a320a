// Plays an enhanced metafile (EMF, [MS-EMF]) onto any canvas: the records the metafile canvas
// writes, and the common drawing records of metafiles from other programs (polylines, polygons,
// poly-polygons, Béziers and PolyDraw 16 and 32 bit, paths, rectangles, rounded rectangles,
// ellipses, arcs, chords, pies, AngleArc, ArcTo, pens, brushes incl. hatches, fonts with
// underline and strike-out, ExtTextOutW with glyph indices or characters and opaque
// backgrounds, FillRgn, StretchDIBits, BitBlt, StretchBlt, MaskBlt, AlphaBlend and
// TransparentBlt, mapping modes, world transforms, clip rectangles and regions,
// SaveDC/RestoreDC). Records it does not draw are skipped. RestoreDC never pops more states than
// SaveDC pushed. Text records pass their characters on with the glyphs (PlacedGlyphRun::text),
// so canvases that keep text (PDF) know what each glyph stands for.
//
// The bytes are untrusted: every length and offset is checked, and a malformed metafile raises
// MetafileError naming the byte offset of the record at fault. Thread safety: one player per
// thread; the bytes must outlive the player.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/canvas/canvas.h"
#include "platform/canvas/emf_record_writer.h"

namespace rs {

class MetafileError : public std::runtime_error {
 public:
  MetafileError(const std::string& message, std::size_t offset)
      : std::runtime_error(message + " at byte " + std::to_string(offset)), offset_(offset) {}
  std::size_t Offset() const { return offset_; }

 private:
  std::size_t offset_;
};

struct EmfHeader {
  RectL bounds;          // device pixels
  RectL frame;           // 0.01 mm
  PointL device_pixels;  // reference device
  PointL device_millimeters;
  std::uint32_t records = 0;
  std::uint16_t handles = 0;
};

class EmfPlayer {
 public:
  // Reads the header record. Throws MetafileError when the bytes are not an EMF.
  explicit EmfPlayer(std::string_view bytes);

  const EmfHeader& Header() const { return header_; }
  // The picture frame in reference-device pixels.
  RectF FramePixels() const;

  // Draws every record on `canvas`, the picture frame filling `dest` (canvas user units, under
  // the canvas's current transform). The canvas's state is saved and restored around the
  // playback. Throws MetafileError at the first malformed record; what came before stays drawn.
  void Play(Canvas& canvas, const RectF& dest) const;

 private:
  std::string_view bytes_;
  EmfHeader header_;
};

}  // namespace rs
