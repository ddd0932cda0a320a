#include "exports/matrix/iem_picture.h"

#include <cmath>
#include <exception>
#include <memory>

#include "engine/draw/draw_view.h"
#include "engine/draw/picture_limits.h"
#include "engine/draw/vector_picture.h"
#include "engine/model/views.h"
#include "engine/rounding.h"
#include "platform/canvas/raster_canvas.h"

namespace rs::engine {
namespace {

int RoundToEven(double v) { return RoundHalfEven(v); }

// How far the drawing's start lies before the object's: half the overhang when it reaches out
// on both sides, all of it when it reaches out on the start side only.
double Shift(double bounds_start, double bounds_size, double start, double size) {
  if (bounds_size == size || bounds_start == start) return 0;
  const double overhang = bounds_size - size;
  return bounds_start + bounds_size != start + size ? overhang / 2 : overhang;
}

}  // namespace

IEMPicture RenderIEMPicture(const TfrxView& view, double left, double top, bool as_metafile, FontService& fonts) {
  // A parentless copy at the absolute position, so that its frame can be changed.
  std::unique_ptr<TfrxComponent> copy_owner = view.Clone();
  auto& copy = static_cast<TfrxView&>(*copy_owner);
  copy.Left = left;
  copy.Top = top;
  // The frame becomes the cell's borders: it is not drawn into the picture, and the picture's
  // bounds do not reach out for it. Drawing reads the width of each side's line.
  if (!dynamic_cast<const TfrxLineView*>(&view) && copy.Frame.Typ != 0 && copy.Frame.Width > 0) {
    copy.Frame.Width = 0;
    TfrxFrame& f = copy.Frame;
    for (TfrxFrameLine* line : {&f.LeftLine, &f.TopLine, &f.RightLine, &f.BottomLine}) line->Width = 0;
  }

  IEMPicture picture;
  picture.metafile = as_metafile;
  RectF bounds = GetRealBounds(copy);
  picture.shift_x = Shift(bounds.left, bounds.Width(), copy.Left, copy.Width);
  picture.shift_y = Shift(bounds.top, bounds.Height(), copy.Top, copy.Height);
  if (bounds.Width() < 0) std::swap(bounds.left, bounds.right);
  if (bounds.Height() < 0) std::swap(bounds.top, bounds.bottom);
  const int width = ClampPictureSide(RoundToEven(bounds.Width()));
  const int height = ClampPictureSide(RoundToEven(bounds.Height()));
  if (as_metafile) {
    try {
      picture.emf = DrawVectorPicture(copy, fonts).metafile;
    } catch (const std::exception&) {
      // A drawing that fails leaves the picture empty; the export goes on.
    }
    return picture;
  }
  RasterCanvas canvas(fonts, width, height, kWhite);
  Draw(copy, canvas, 1, 1, -bounds.left, -bounds.top);
  picture.image = canvas.ToImage();
  return picture;
}

}  // namespace rs::engine
