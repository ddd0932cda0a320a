#include "engine/draw/gradient.h"

#include <cmath>

#include "engine/draw/canvas_tools.h"

namespace rs::engine {
namespace {

constexpr int kSteps = 128;

// Each band reaches to the far edge and the next one paints over it, so no seams show between
// antialiased band edges.
void Linear(Canvas& c, const RectF& r, Color begin, Color end, bool along_x) {
  for (int i = 0; i < kSteps; ++i) {
    const double t = static_cast<double>(i) / (kSteps - 1);
    c.SetBrush({Blend(begin, end, t), BrushStyle::kSolid});
    const double f = static_cast<double>(i) / kSteps;
    if (along_x) c.DrawRectangle({r.left + r.Width() * f, r.top, r.right, r.bottom});
    else c.DrawRectangle({r.left, r.top + r.Height() * f, r.right, r.bottom});
  }
}

// Begin colour at both edges, end colour on the middle line.
void Centred(Canvas& c, const RectF& r, Color begin, Color end, bool along_x) {
  for (int i = 0; i < kSteps; ++i) {
    const double t = static_cast<double>(i) / (kSteps - 1);
    c.SetBrush({Blend(begin, end, t), BrushStyle::kSolid});
    const double inset = 0.5 * static_cast<double>(i) / kSteps;
    if (along_x) c.DrawRectangle({r.left + r.Width() * inset, r.top, r.right - r.Width() * inset, r.bottom});
    else c.DrawRectangle({r.left, r.top + r.Height() * inset, r.right, r.bottom - r.Height() * inset});
  }
}

void Concentric(Canvas& c, const RectF& r, Color begin, Color end, bool ellipse) {
  // An ellipse through the corners first, so the corners take the begin colour too.
  const double grow = ellipse ? (std::sqrt(2.0) - 1) / 2 : 0;
  const RectF outer{r.left - r.Width() * grow, r.top - r.Height() * grow, r.right + r.Width() * grow,
                    r.bottom + r.Height() * grow};
  c.Save();
  c.IntersectClipRect(r);
  for (int i = 0; i < kSteps; ++i) {
    const double t = static_cast<double>(i) / (kSteps - 1);
    c.SetBrush({Blend(begin, end, t), BrushStyle::kSolid});
    const double inset = 0.5 * static_cast<double>(i) / kSteps;
    const RectF band{outer.left + outer.Width() * inset, outer.top + outer.Height() * inset,
                     outer.right - outer.Width() * inset, outer.bottom - outer.Height() * inset};
    if (ellipse) c.DrawEllipse(band);
    else c.DrawRectangle(band);
  }
  c.Restore();
}

}  // namespace

void DrawGradient(Canvas& canvas, const RectF& r, Color begin, Color end, TfrxGradientStyle style) {
  if (r.Width() <= 0 || r.Height() <= 0) return;
  canvas.Save();
  canvas.SetPen({kBlack, 0, PenStyle::kNull});
  if (begin == end) {  // one colour: one fill, not a hundred bands of the same colour
    canvas.SetBrush({begin, BrushStyle::kSolid});
    canvas.DrawRectangle(r);
    canvas.Restore();
    return;
  }
  switch (style) {
    case TfrxGradientStyle::gsHorizontal: Linear(canvas, r, begin, end, true); break;
    case TfrxGradientStyle::gsVertical: Linear(canvas, r, begin, end, false); break;
    case TfrxGradientStyle::gsElliptic: Concentric(canvas, r, begin, end, true); break;
    case TfrxGradientStyle::gsRectangle: Concentric(canvas, r, begin, end, false); break;
    case TfrxGradientStyle::gsVertCenter: Centred(canvas, r, begin, end, false); break;
    case TfrxGradientStyle::gsHorizCenter: Centred(canvas, r, begin, end, true); break;
  }
  canvas.Restore();
}

}  // namespace rs::engine
