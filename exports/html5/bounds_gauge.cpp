#include "exports/html5/bounds_gauge.h"

#include <algorithm>

#include "exports/html5/html5_values.h"

namespace rs::engine {
namespace {

const TfrxFrameLine& SideLine(const TfrxFrame& f, int side) {
  switch (side) {
    case ftLeft: return f.LeftLine;
    case ftTop: return f.TopLine;
    case ftRight: return f.RightLine;
    default: return f.BottomLine;
  }
}

bool SolidOrDouble(TfrxFrameStyle s) { return s == TfrxFrameStyle::fsSolid || s == TfrxFrameStyle::fsDouble; }

}  // namespace

TfrxBoundsGauge::TfrxBoundsGauge(const TfrxView& obj) : TfrxBoundsGauge(obj, obj.Frame) {}

TfrxBoundsGauge::TfrxBoundsGauge(const TfrxView& obj, const TfrxFrame& frame) : Obj(obj), frame_(frame) { Measure(); }

void TfrxBoundsGauge::AddRect(int left, int top, int right, int bottom) {
  if (!BoundsSet) {
    Bounds = {left, top, right, bottom};
    BoundsSet = true;
    return;
  }
  Bounds.left = std::min(Bounds.left, left);
  Bounds.top = std::min(Bounds.top, top);
  Bounds.right = std::max(Bounds.right, right);
  Bounds.bottom = std::max(Bounds.bottom, bottom);
}

void TfrxBoundsGauge::Measure() {
  // The drop shadow lies outside the view's rectangle here, so the box needs no correction for it.
  const double left = Obj.AbsLeft(), top = Obj.AbsTop();
  FX = RoundPx(left);
  FY = RoundPx(top);
  FX1 = RoundPx(left + Obj.Width);
  FY1 = RoundPx(top + Obj.Height);
  FDX = FX1 - FX;
  FDY = FY1 - FY;
  FFrameWidth = RoundPx(frame_.Width);
  AddRect(FX, FY, FX1 - 1, FY1 - 1);
  if (Obj.Fill.FillType == TfrxFillType::ftBrush && Obj.Fill.Style != TfrxBrushStyle::bsSolid) AddRect(FX, FY, FX1, FY1);
  if (frame_.Typ == 0) return;
  if (frame_.Typ & ftLeft) AddSide(ftLeft, FX, FY, FX, FY1);
  if (frame_.Typ & ftRight) AddSide(ftRight, FX1, FY, FX1, FY1);
  if (frame_.Typ & ftTop) AddSide(ftTop, FX, FY, FX1, FY);
  if (frame_.Typ & ftBottom) AddSide(ftBottom, FX, FY1, FX1, FY1);
}

void TfrxBoundsGauge::AddSide(int side, int x1, int y1, int x2, int y2) {
  const TfrxFrameLine& line = SideLine(frame_, side);
  const int w = RoundPx(line.Width);
  if (line.Color == kColorNone || w == 0) return;
  const bool vertical = side == ftLeft || side == ftRight;
  const bool solid = SolidOrDouble(line.Style);
  if (solid) {
    // A side meeting no crossing side at an end stops at the corner instead of overhanging it.
    const int across_start = vertical ? ftTop : ftLeft, across_end = vertical ? ftBottom : ftRight;
    int& a = vertical ? y1 : x1;
    int& b = vertical ? y2 : x2;
    if (!(frame_.Typ & across_start)) a += w / 2;
    if (!(frame_.Typ & across_end)) b -= w / 2;
  }
  // A frame drawn with a pattern has its corners painted differently: a left line two pixels
  // wide reaches one pixel above the box, and a one-pixel bottom line reaches into the right
  // side's column. Patterned lines count as one pixel wide here, whatever their width.
  if (frame_.Style != TfrxFrameStyle::fsSolid) {
    const int drawn = solid ? w : 1;
    if (side == ftLeft && drawn == 2) --y1;
    if (side == ftBottom && drawn == 1) ++x2;
  }
  AddRect(x1 - w / 2, y1 - w / 2, x2 - w / 2 + w - 1, y2 - w / 2 + w - 1);
  switch (side) {
    case ftLeft: Borders.left = w; break;
    case ftTop: Borders.top = w; break;
    case ftRight: Borders.right = w; break;
    default: Borders.bottom = w; break;
  }
}

}  // namespace rs::engine
