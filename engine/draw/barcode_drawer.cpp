// Barcode views. Linear symbols spread their modules over the view's width with the text
// (check digits included) under the bars when ShowText is on; stacked and matrix symbols are
// the largest size of square modules that fits, centred. Rotation turns the symbol by 90, 180 or 270 degrees about the
// view's centre. Text the symbology cannot carry is shown as the error in red instead.
#include <algorithm>
#include <cmath>

#include "engine/barcode/barcode_error.h"
#include "engine/barcode/barcode_symbol.h"
#include "engine/draw/canvas_tools.h"
#include "engine/draw/view_decoration.h"
#include "engine/draw/view_drawers.h"

namespace rs::engine {
namespace {

void FillPath(Canvas& c, const Path& path) {
  if (path.Empty()) return;
  c.Save();
  c.SetPen({kBlack, 0, PenStyle::kNull});
  c.SetBrush({kBlack, BrushStyle::kSolid});
  c.SetFillRule(FillRule::kNonZero);  // one figure per run; touching runs join without seams
  c.DrawPath(path, PathPaint::kFill);
  c.Restore();
}

void AddRect(Path& path, double left, double top, double right, double bottom) {
  path.MoveTo({left, top}).LineTo({right, top}).LineTo({right, bottom}).LineTo({left, bottom}).Close();
}

void DrawLinear(const TfrxBarCodeView& view, Canvas& c, const BarcodeSymbol& symbol, double w, double h) {
  double bars_h = h;
  if (view.ShowText && !symbol.text.empty()) {
    c.SetFont(CanvasFont(view.Font));
    const double text_h = c.LineMetrics().Height();
    bars_h = std::max(h / 2, h - text_h);
    const double text_w = c.MeasureText(symbol.text);
    c.DrawText({(w - text_w) / 2, bars_h}, symbol.text);
  }
  const double module = w / static_cast<double>(symbol.width);
  Path path;
  for (int i = 0; i < symbol.width;) {
    int end = i;
    while (end < symbol.width && symbol.Dark(end, 0) == symbol.Dark(i, 0)) ++end;
    if (symbol.Dark(i, 0)) AddRect(path, module * i, 0, module * end, bars_h);
    i = end;
  }
  FillPath(c, path);
}

// Stacked and matrix symbols: the largest size of square modules that fits, centred.
void Draw2D(Canvas& c, const BarcodeSymbol& symbol, double w, double h) {
  const double module = std::min(w / symbol.width, h / symbol.Height());
  const double left = (w - module * symbol.width) / 2, top0 = (h - module * symbol.Height()) / 2;
  Path path;
  double top = top0;
  for (int y = 0; y < symbol.rows; ++y) {
    const double bottom = top + module * symbol.row_heights[y];
    for (int x = 0; x < symbol.width;) {
      int end = x;
      while (end < symbol.width && symbol.Dark(end, y) == symbol.Dark(x, y)) ++end;
      if (symbol.Dark(x, y)) AddRect(path, left + module * x, top, left + module * end, bottom);
      x = end;
    }
    top = bottom;
  }
  FillPath(c, path);
}

void DrawError(const TfrxBarCodeView& view, Canvas& c, const std::string& message, double w, double h) {
  TfrxMemoView memo;
  memo.Text = message;
  memo.Font = view.Font;
  memo.Font.Color = 0x0000FF;
  memo.Width = w;
  memo.Height = h;
  DrawMemoText(memo, c, {0, 0, w, h});
}

}  // namespace

void DrawBarCodeView(const TfrxBarCodeView& barcode, Canvas& canvas, const RectF& r) {
  DrawShadow(canvas, barcode.Frame, r);
  DrawFill(canvas, barcode, r);
  const int rotation = ((barcode.Rotation % 360) + 360) % 360 / 90 * 90;
  const bool sideways = rotation == 90 || rotation == 270;
  const double w = sideways ? r.Height() : r.Width(), h = sideways ? r.Width() : r.Height();
  canvas.Save();
  canvas.IntersectClipRect(r);
  const Matrix box = Matrix::Translation(-w / 2, -h / 2)
                         .Then(Matrix::Rotation(rotation))
                         .Then(Matrix::Translation((r.left + r.right) / 2, (r.top + r.bottom) / 2));
  canvas.SetTransform(box.Then(canvas.Transform()));
  try {
    // An empty text (a blank field) prints no symbol rather than an error.
    if (!barcode.Text.empty()) {
      const BarcodeSymbol symbol = EncodeBarcode(barcode.BarType, barcode.Text);
      if (symbol.shape == BarcodeShape::kLinear) DrawLinear(barcode, canvas, symbol, w, h);
      else Draw2D(canvas, symbol, w, h);
    }
  } catch (const BarcodeError& e) {
    DrawError(barcode, canvas, e.what(), w, h);
  }
  canvas.Restore();
  DrawFrame(canvas, barcode.Frame, r);
}

}  // namespace rs::engine
