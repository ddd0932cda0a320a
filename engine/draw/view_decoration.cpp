/*
 * Draws a view's decoration layers on a canvas (drop shadow, background fill and frame sides) and
 * works out how far that drawing reaches beyond the view's rectangle. Each fill goes through
 * FillRect, which draws a pen-less rectangle between Save and Restore. DrawFrame wraps its sides
 * in Save and Restore as well, so the caller's pen and brush survive every call. DrawRichView
 * calls shadow, fill, content and then frame, so the frame lies on top.
 */
#include "engine/draw/view_decoration.h"

#include <algorithm>

#include "engine/draw/canvas_tools.h"
#include "engine/draw/gradient.h"

namespace rs::engine {
namespace {

void FillRect(Canvas& c, const RectF& r, Brush brush) {
  c.Save();
  c.SetPen({kBlack, 0, PenStyle::kNull});
  c.SetBrush(brush);
  c.DrawRectangle(r);
  c.Restore();
}

// The base colour covers the whole rectangle, then a blend of it toward white by fill.Blend covers
// one half. Vertical lightens the left half and its mirror the right; horizontal lightens the top
// half and its mirror the bottom. An optional cross hatch in a darkened base goes over everything.
void DrawGlass(Canvas& c, const TfrxFill& fill, const RectF& r) {
  const Color base = CanvasColor(fill.GlassColor);
  FillRect(c, r, {base, BrushStyle::kSolid});
  const Color light = Blend(base, kWhite, fill.Blend);
  RectF half = r;
  switch (fill.Orientation) {
    case TfrxGlassOrientation::foVertical: half.right = r.left + r.Width() / 2; break;
    case TfrxGlassOrientation::foVerticalMirror: half.left = r.left + r.Width() / 2; break;
    case TfrxGlassOrientation::foHorizontal: half.bottom = r.top + r.Height() / 2; break;
    case TfrxGlassOrientation::foHorizontalMirror: half.top = r.top + r.Height() / 2; break;
  }
  FillRect(c, half, {light, BrushStyle::kSolid});
  if (fill.Hatch) FillRect(c, r, {Blend(base, kBlack, 0.2), BrushStyle::kDiagonalCross});
}

enum class Side { kLeft, kTop, kRight, kBottom };

void DrawSide(Canvas& c, const TfrxFrameLine& line, const RectF& r, Side side) {
  // A side with no colour or a non-positive width draws nothing, even when Typ asks for it.
  if (line.Color == kColorNone || line.Width <= 0) return;
  auto stroke = [&](double inset) {
    switch (side) {
      case Side::kLeft: c.DrawLine({r.left + inset, r.top + inset}, {r.left + inset, r.bottom - inset}); break;
      case Side::kTop: c.DrawLine({r.left + inset, r.top + inset}, {r.right - inset, r.top + inset}); break;
      case Side::kRight: c.DrawLine({r.right - inset, r.top + inset}, {r.right - inset, r.bottom - inset}); break;
      case Side::kBottom: c.DrawLine({r.left + inset, r.bottom - inset}, {r.right - inset, r.bottom - inset}); break;
    }
  };
  c.SetPen(FramePen(line.Color, line.Width, line.Style));
  stroke(0);
  // The second stroke is inset by twice the line width: with width 1 it runs 2 units inside the
  // edge.
  if (line.Style == TfrxFrameStyle::fsDouble) stroke(line.Width * 2);
}

}  // namespace

void DrawShadow(Canvas& canvas, const TfrxFrame& frame, const RectF& r) {
  if (!frame.DropShadow || frame.ShadowWidth <= 0 || frame.ShadowColor == kColorNone) return;
  const double w = frame.ShadowWidth;
  const Brush brush{CanvasColor(frame.ShadowColor), BrushStyle::kSolid};
  // The right bar runs from w below the top to w below the bottom; the bottom bar runs from w
  // right of the left edge to r.right, so the two bars meet without overlapping. With w 4 on
  // (0,0,100,50), the bars are (100,4,104,54) and (4,50,100,54).
  FillRect(canvas, {r.right, r.top + w, r.right + w, r.bottom + w}, brush);
  FillRect(canvas, {r.left + w, r.bottom, r.right, r.bottom + w}, brush);
}

void DrawFill(Canvas& canvas, const TfrxView& view, const RectF& r) {
  const TfrxFill& fill = view.Fill;
  switch (fill.FillType) {
    // Gradient and glass fills ignore view.Color and Fill.Style.
    case TfrxFillType::ftGradient:
      DrawGradient(canvas, r, CanvasColor(fill.StartColor), CanvasColor(fill.EndColor), fill.GradientStyle);
      return;
    case TfrxFillType::ftGlass:
      DrawGlass(canvas, fill, r);
      return;
    case TfrxFillType::ftBrush:
      break;
  }
  // A clear brush style skips both the colour and the hatch.
  if (fill.Style == TfrxBrushStyle::bsClear) return;
  if (view.Color != kColorNone) FillRect(canvas, r, {CanvasColor(view.Color), BrushStyle::kSolid});
  const BrushStyle hatch = CanvasBrushStyle(fill.Style);
  // The hatch is drawn over the solid colour and is skipped without a ForeColor.
  if (hatch != BrushStyle::kSolid && fill.ForeColor != kColorNone) FillRect(canvas, r, {CanvasColor(fill.ForeColor), hatch});
}

void DrawFrame(Canvas& canvas, const TfrxFrame& frame, const RectF& r) {
  if (frame.Typ == 0) return;
  canvas.Save();
  if (frame.Typ & ftLeft) DrawSide(canvas, frame.LeftLine, r, Side::kLeft);
  if (frame.Typ & ftTop) DrawSide(canvas, frame.TopLine, r, Side::kTop);
  if (frame.Typ & ftRight) DrawSide(canvas, frame.RightLine, r, Side::kRight);
  if (frame.Typ & ftBottom) DrawSide(canvas, frame.BottomLine, r, Side::kBottom);
  canvas.Restore();
}

// Strokes are centred on the edge, so the rectangle grows on every side by half of the widest line
// of all four sides, whether or not Typ includes that side: a widest line of 3 adds 1.5.
RectF FrameOutset(const TfrxFrame& frame, const RectF& r) {
  RectF out = r;
  if (frame.Typ != 0) {
    double half = 0;
    for (const TfrxFrameLine* line : {&frame.LeftLine, &frame.TopLine, &frame.RightLine, &frame.BottomLine})
      half = std::max(half, line->Width / 2);
    out = {r.left - half, r.top - half, r.right + half, r.bottom + half};
  }
  // The shadow only pushes the right and bottom edges out, and only past what the frame already
  // reached.
  if (frame.DropShadow && frame.ShadowWidth > 0) {
    out.right = std::max(out.right, r.right + frame.ShadowWidth);
    out.bottom = std::max(out.bottom, r.bottom + frame.ShadowWidth);
  }
  return out;
}

}  // namespace rs::engine
