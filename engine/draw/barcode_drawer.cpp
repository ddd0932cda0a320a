// Barcode views. Linear symbols (Code 128, EAN-13) spread their modules over the view's width
// with the text under the bars when ShowText is on; QR codes are the largest square of whole
// modules that fits, centred. Rotation turns the symbol by 90, 180 or 270 degrees about the
// view's centre. Text the symbology cannot carry is shown as the error in red instead.
#include <algorithm>
#include <cmath>

#include "engine/barcode/barcode_error.h"
#include "engine/barcode/code128.h"
#include "engine/barcode/ean13.h"
#include "engine/barcode/qr_code.h"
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

void DrawLinear(const TfrxBarCodeView& view, Canvas& c, const std::vector<bool>& modules,
                const std::string& caption, double w, double h) {
  double bars_h = h;
  if (view.ShowText) {
    c.SetFont(CanvasFont(view.Font));
    const double text_h = c.LineMetrics().Height();
    bars_h = std::max(h / 2, h - text_h);
    const double text_w = c.MeasureText(caption);
    c.DrawText({(w - text_w) / 2, bars_h}, caption);
  }
  const double module = w / static_cast<double>(modules.size());
  Path path;
  for (size_t i = 0; i < modules.size();) {
    size_t end = i;
    while (end < modules.size() && modules[end] == modules[i]) ++end;
    if (modules[i]) AddRect(path, module * static_cast<double>(i), 0, module * static_cast<double>(end), bars_h);
    i = end;
  }
  FillPath(c, path);
}

void DrawQr(Canvas& c, const QrCode& qr, double w, double h) {
  const double module = std::min(w, h) / qr.Size();
  const double left = (w - module * qr.Size()) / 2, top = (h - module * qr.Size()) / 2;
  Path path;
  for (int y = 0; y < qr.Size(); ++y)
    for (int x = 0; x < qr.Size();) {
      int end = x;
      while (end < qr.Size() && qr.Dark(end, y) == qr.Dark(x, y)) ++end;
      if (qr.Dark(x, y)) AddRect(path, left + module * x, top + module * y, left + module * end, top + module * (y + 1));
      x = end;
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
    switch (barcode.BarType) {
      case TfrxBarcodeType::bcCode128: DrawLinear(barcode, canvas, EncodeCode128(barcode.Text), barcode.Text, w, h); break;
      case TfrxBarcodeType::bcEAN13: DrawLinear(barcode, canvas, EncodeEan13(barcode.Text), Ean13Digits(barcode.Text), w, h); break;
      case TfrxBarcodeType::bcQR: DrawQr(canvas, QrCode::Encode(barcode.Text), w, h); break;
    }
  } catch (const BarcodeError& e) {
    DrawError(barcode, canvas, e.what(), w, h);
  }
  canvas.Restore();
  DrawFrame(canvas, barcode.Frame, r);
}

}  // namespace rs::engine
