// A drawing that uses every kind of canvas call, shared by the canvas and metafile tests, and
// picture comparison helpers.
#pragma once

#include <cstdlib>
#include <string>

#include "platform/canvas/canvas.h"
#include "platform/file_system.h"
#include "platform/image/encoders.h"
#include "platform/image/image.h"

namespace rs::test {

// DrawScene stays inside this size; its dotted frame spans 5..395 by 5..295.
inline constexpr int kSceneWidth = 400;
inline constexpr int kSceneHeight = 300;

// Squares of 4 by 4 alternate by the parity of x/4 + y/4. For example, pixel (5,1) lies in square
// (1,0), which is odd, so it is red.
inline Image Checkerboard(int w, int h) {
  Image image(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.At(x, y) = ((x / 4 + y / 4) % 2) ? Argb(255, 200, 30, 30) : Argb(255, 30, 30, 200);
  return image;
}

inline void DrawScene(Canvas& c) {
  c.SetPen({{0, 0, 0}, 2});
  c.DrawLine({10, 10}, {390, 10});
  c.SetPen({{0, 128, 0}, 3, PenStyle::kDash, LineCap::kFlat});
  c.DrawLine({10, 20}, {390, 20});
  c.SetPen({{0, 0, 255}, 0});
  PointF zigzag[] = {{10, 40}, {40, 30}, {70, 40}, {100, 30}};
  c.DrawPolyline(zigzag);

  c.SetPen({{0, 0, 0}, 1});
  c.SetBrush({{255, 220, 0}, BrushStyle::kSolid});
  c.DrawRectangle({120, 30, 200, 80});
  c.SetBrush({{200, 0, 0}, BrushStyle::kDiagonalCross});
  c.DrawEllipse({210, 30, 300, 80});
  c.SetBrush({{0, 160, 255}, BrushStyle::kSolid});
  PointF triangle[] = {{320, 80}, {350, 30}, {380, 80}};
  c.DrawPolygon(triangle);
  c.SetPen({{128, 0, 128}, 2});
  c.DrawArc({10, 50, 100, 120}, 30, 240);

  Path path;
  path.MoveTo({120, 100}).CurveTo({150, 60}, {190, 140}, {220, 100}).LineTo({220, 130}).Close();
  c.SetBrush({{0, 200, 100}, BrushStyle::kSolid});
  c.DrawPath(path, PathPaint::kStrokeAndFill);

  Font font;
  font.height = 18;
  c.SetFont(font);
  c.DrawText({10, 140}, "Total 總計 Arial");
  font.bold = true;
  font.underline = true;
  font.color = {180, 0, 0};
  font.family = "Times New Roman";
  c.SetFont(font);
  // Nothing of this text is drawn outside 10..130 by 170..200.
  RectF clip{10, 170, 130, 200};
  c.DrawText({10, 172}, "Clipped bold serif text", &clip);

  font = Font{};
  font.height = 16;
  font.angle = 30;
  c.SetFont(font);
  c.DrawText({250, 250}, "Rotated");

  c.DrawBitmap({300, 100, 380, 160}, Checkerboard(16, 12));

  // Save and Restore bracket the clip and the transform, so the dotted frame after Restore is
  // drawn unclipped and untransformed.
  c.Save();
  c.IntersectClipRect({240, 170, 300, 230});
  // Rotates 45 degrees about (270,200), the square's centre: move it to the origin, rotate, then
  // move back. The clip, set before the transform, is the unrotated square, so the rotated corners
  // are cut off.
  c.SetTransform(Matrix::Translation(-270, -200).Then(Matrix::Rotation(45)).Then(Matrix::Translation(270, 200)));
  c.SetPen({{0, 0, 0}, 1});
  c.SetBrush({{255, 128, 0}, BrushStyle::kSolid});
  c.DrawRectangle({240, 170, 300, 230});
  c.Restore();
  c.SetPen({{0, 0, 0}, 1, PenStyle::kDot});
  // A clear brush leaves the frame as an outline only.
  c.SetBrush({kWhite, BrushStyle::kClear});
  c.DrawRectangle({5, 5, 395, 295});
}

struct Difference {
  double mean = 0;          // mean absolute difference per channel, 0..255
  double share_large = 0;   // share of pixels with a channel differing by more than 96
};

// Compares the channels at bit shifts 0, 8 and 16 and ignores the top byte. For example,
// differences of 10, 0 and 200 add 210 to the sum, and the pixel counts as large because 200 > 96.
inline Difference Compare(const Image& a, const Image& b) {
  Difference d;
  // Images of different sizes count as wholly different: mean 255, and every pixel large.
  if (a.width != b.width || a.height != b.height) return {255, 1};
  std::size_t large = 0;
  double sum = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    int worst = 0;
    for (int shift : {0, 8, 16}) {
      int diff = std::abs(static_cast<int>((a.pixels[i] >> shift) & 0xFF) - static_cast<int>((b.pixels[i] >> shift) & 0xFF));
      sum += diff;
      worst = std::max(worst, diff);
    }
    if (worst > 96) ++large;
  }
  // The sum covers three channels per pixel, hence the divisor.
  d.mean = sum / (3.0 * a.pixels.size());
  d.share_large = static_cast<double>(large) / a.pixels.size();
  return d;
}

// Writes a picture for a person to look at when RS_TEST_PICTURES names a folder.
inline void KeepForViewing(const Image& image, const std::string& name) {
  const char* folder = std::getenv("RS_TEST_PICTURES");
  // Nothing is written when the variable is unset or empty.
  if (folder && *folder) WriteWholeFile(std::string(folder) + "/" + name + ".png", EncodePng(image));
}

}  // namespace rs::test
