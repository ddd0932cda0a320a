// Points, rectangles and affine matrices of the canvas layer, in floating-point canvas units.
#pragma once

#include <cmath>

namespace rs {

struct PointF {
  double x = 0;
  double y = 0;
};

struct RectF {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
  double Width() const { return right - left; }
  double Height() const { return bottom - top; }
};

// Affine map in the layout of the EMF XFORM: x' = x·m11 + y·m21 + dx, y' = x·m12 + y·m22 + dy.
struct Matrix {
  double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;

  PointF Map(PointF p) const { return {p.x * m11 + p.y * m21 + dx, p.x * m12 + p.y * m22 + dy}; }
  // This map followed by `then`.
  Matrix Then(const Matrix& then) const {
    return {m11 * then.m11 + m12 * then.m21, m11 * then.m12 + m12 * then.m22,
            m21 * then.m11 + m22 * then.m21, m21 * then.m12 + m22 * then.m22,
            dx * then.m11 + dy * then.m21 + then.dx, dx * then.m12 + dy * then.m22 + then.dy};
  }
  bool IsIdentity() const { return m11 == 1 && m12 == 0 && m21 == 0 && m22 == 1 && dx == 0 && dy == 0; }
  // True when rectangles stay axis-aligned rectangles (no rotation or shear).
  bool KeepsRectangles() const { return m12 == 0 && m21 == 0; }
  double Determinant() const { return m11 * m22 - m12 * m21; }

  static Matrix Translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
  static Matrix Scaling(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
  // Counter-clockwise as seen on a y-down surface, about the origin.
  static Matrix Rotation(double degrees) {
    double r = degrees * M_PI / 180.0;
    return {std::cos(r), -std::sin(r), std::sin(r), std::cos(r), 0, 0};
  }
};

}  // namespace rs
