// TfrxBoundsGauge: where an object's box and frame fall in whole pixels. The frame sides are
// laid over the box edges the way a browser draws borders, so that the element inside the
// borders (InnerWidth × InnerHeight) and the frame element line up with the drawn page.
#pragma once

#include "engine/model/view.h"

namespace rs::engine {

struct TfrxPixelRect {
  int left = 0, top = 0, right = 0, bottom = 0;  // inclusive pixel edges
  int Width() const { return right - left + 1; }
  int Height() const { return bottom - top + 1; }
};

class TfrxBoundsGauge {
 public:
  explicit TfrxBoundsGauge(const TfrxView& obj);
  // A gauge of the object as if it had `frame` (a line view's frame is one side only).
  TfrxBoundsGauge(const TfrxView& obj, const TfrxFrame& frame);

  const TfrxView& Obj;
  TfrxPixelRect Bounds;
  bool BoundsSet = false;
  struct {
    int left = 0, top = 0, right = 0, bottom = 0;
  } Borders;
  int FX = 0, FY = 0, FX1 = 0, FY1 = 0, FDX = 0, FDY = 0, FFrameWidth = 0;
  const TfrxFrame& Frame() const { return frame_; }

  int InnerWidth() const { return Bounds.Width() - Borders.left - Borders.right; }
  int InnerHeight() const { return Bounds.Height() - Borders.top - Borders.bottom; }

 private:
  void Measure();
  void AddRect(int left, int top, int right, int bottom);
  void AddSide(int side, int x1, int y1, int x2, int y2);

  TfrxFrame frame_;
};

}  // namespace rs::engine
