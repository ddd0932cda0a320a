// A figure of lines and cubic Bézier curves, built piece by piece, drawn by Canvas::DrawPath.
#pragma once

#include <vector>

#include "platform/canvas/geometry.h"

namespace rs {

class Path {
 public:
  enum class Verb : unsigned char { kMove, kLine, kCurve, kClose };
  struct Element {
    Verb verb;
    PointF points[3];  // kMove, kLine: points[0]; kCurve: two control points and the end point
  };

  Path& MoveTo(PointF p) { elements_.push_back({Verb::kMove, {p, {}, {}}}); return *this; }
  Path& LineTo(PointF p) { elements_.push_back({Verb::kLine, {p, {}, {}}}); return *this; }
  Path& CurveTo(PointF c1, PointF c2, PointF end) { elements_.push_back({Verb::kCurve, {c1, c2, end}}); return *this; }
  Path& Close() { elements_.push_back({Verb::kClose, {}}); return *this; }

  const std::vector<Element>& Elements() const { return elements_; }
  bool Empty() const { return elements_.empty(); }

 private:
  std::vector<Element> elements_;
};

enum class PathPaint : unsigned char { kStroke, kFill, kStrokeAndFill };

}  // namespace rs
