// One small view of each kind, with the options that show how it draws; shared by the drawing,
// golden-picture and metafile tests. Each view sits at (10, 10) on its own and fits a 220 × 120
// canvas.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/model/memo_view.h"
#include "engine/model/views.h"
#include "platform/image/encoders.h"

namespace rs::engine::test {

// The canvas size DrawAlone uses by default. A sample placed at (10, 10) and at most 200 × 100
// ends at (210, 110), leaving a 10-pixel margin on every side.
inline constexpr int kSampleWidth = 220;
inline constexpr int kSampleHeight = 120;

// name labels the SCOPED_TRACE, the kept picture and the golden file name.png. make builds a new
// view on each call, so a test may change the view it gets without touching other tests.
struct ViewSample {
  std::string name;
  std::function<std::unique_ptr<TfrxView>()> make;
};

// Sets only position and size; every other property keeps the type's default. Tests rely on the
// fixed origin: a shape of width 50 drawn at scale 1 has its ink from x = 10 to 59.
template <class T>
std::unique_ptr<T> Placed(double width, double height) {
  auto view = std::make_unique<T>();
  view->Left = 10;
  view->Top = 10;
  view->Width = width;
  view->Height = height;
  return view;
}

// Typ is set to all four sides, and each side line gets the same color, style and width. The
// frame-wide Width, Style and Color are set to match, so the per-side and frame-wide settings
// agree.
inline void AllSides(TfrxFrame& frame, double width, TfrxFrameStyle style = TfrxFrameStyle::fsSolid,
                     uint32_t color = kColorBlack) {
  frame.Typ = ftLeft | ftRight | ftTop | ftBottom;
  for (TfrxFrameLine* line : {&frame.LeftLine, &frame.TopLine, &frame.RightLine, &frame.BottomLine})
    *line = {color, style, width};
  frame.Width = width;
  frame.Style = style;
  frame.Color = color;
}

// A 12 × 8 picture: red left half, blue right half, a white column in the middle.
inline std::string SamplePng() {
  // Columns 0 to 5 are red, column 6 is opaque white and 7 to 11 are blue, so the red part is 6
  // columns wide and the blue part 5.
  Image image(12, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 12; ++x) image.At(x, y) = x == 6 ? 0xFFFFFFFFu : (x < 6 ? Argb(255, 220, 30, 30) : Argb(255, 30, 30, 220));
  return EncodePng(image);
}

// Builds a new list on each call. Each entry's make returns its view upcast to TfrxView, so one
// drawing loop takes every kind.
inline std::vector<ViewSample> ViewSamples() {
  return {
      {"memo", [] {
         auto m = Placed<TfrxMemoView>(200, 100);
         // The text mixes Latin and CJK characters and is long enough to wrap within 200 units, so
         // justification shows.
         m->Text = "Wrapped and justified text in a framed memo with a hatched fill, 總計 included.";
         m->HAlign = TfrxHAlign::haBlock;
         m->Color = 0xE0FFFF;
         m->Fill.Style = TfrxBrushStyle::bsBDiagonal;
         m->Fill.ForeColor = 0xC0C0C0;
         AllSides(m->Frame, 1);
         m->Frame.DropShadow = true;
         return std::unique_ptr<TfrxView>(std::move(m));
       }},
      {"memo_html", [] {
         auto m = Placed<TfrxMemoView>(200, 100);
         m->AllowHTMLTags = true;
         m->Font.Size = 11;
         m->HAlign = TfrxHAlign::haCenter;
         m->VAlign = TfrxVAlign::vaCenter;
         // The two lines, split at "\n", use subscript, superscript, a font color and an entity,
         // each drawn at size 11 and centred both ways.
         m->Text = "<b>Bold</b> <i>italic</i> <u>under</u> <s>struck</s>\nH<sub>2</sub>O x<sup>2</sup> "
                   "<font color=\"#C00000\">red</font> &amp; more";
         AllSides(m->Frame, 2, TfrxFrameStyle::fsDouble, 0x800000);
         return std::unique_ptr<TfrxView>(std::move(m));
       }},
      {"memo_rotated", [] {
         auto m = Placed<TfrxMemoView>(40, 100);
         // A narrow, tall box with 90° rotation, so the text has to run along the height.
         m->Rotation = 90;
         m->Text = "Turned up";
         m->Font.Size = 12;
         m->VAlign = TfrxVAlign::vaCenter;
         AllSides(m->Frame, 1, TfrxFrameStyle::fsDash);
         return std::unique_ptr<TfrxView>(std::move(m));
       }},
      {"line", [] {
         auto l = Placed<TfrxLineView>(200, 90);
         // Diagonal with arrows at both ends; the arrow sizes reach beyond the 200 × 90 box, still
         // inside the canvas margin.
         l->Diagonal = true;
         l->ArrowEnd = true;
         l->ArrowStart = true;
         l->ArrowSolid = true;
         l->ArrowLength = 16;
         l->ArrowWidth = 6;
         l->Frame.Color = 0x008000;
         l->Frame.Width = 2;
         return std::unique_ptr<TfrxView>(std::move(l));
       }},
      {"shape", [] {
         auto s = Placed<TfrxShapeView>(200, 100);
         s->Shape = TfrxShapeKind::skRoundRectangle;
         s->Color = 0x80C0FF;
         s->Frame.Color = 0x000080;
         s->Frame.Width = 3;
         return std::unique_ptr<TfrxView>(std::move(s));
       }},
      {"ellipse", [] {
         auto s = Placed<TfrxShapeView>(200, 100);
         s->Shape = TfrxShapeKind::skEllipse;
         s->Color = 0xFFFFFF;
         s->Fill.Style = TfrxBrushStyle::bsCross;
         s->Fill.ForeColor = 0xFF0000;
         return std::unique_ptr<TfrxView>(std::move(s));
       }},
      {"picture", [] {
         auto p = Placed<TfrxPictureView>(200, 100);
         p->Picture = SamplePng();
         p->KeepAspectRatio = true;
         p->Center = true;
         p->Transparent = true;  // the white column lets the fill show
         p->Color = 0x00FF00;
         AllSides(p->Frame, 1);
         return std::unique_ptr<TfrxView>(std::move(p));
       }},
      {"gradient", [] {
         auto g = Placed<TfrxGradientView>(200, 100);
         g->BeginColor = 0xFF0000;
         g->EndColor = 0x00FFFF;
         g->Style = TfrxGradientStyle::gsElliptic;
         return std::unique_ptr<TfrxView>(std::move(g));
       }},
      {"barcode_code128", [] {
         // No BarType is set, so the view's default type is drawn.
         auto b = Placed<TfrxBarCodeView>(200, 100);
         b->Text = "RS-2024-0042";
         return std::unique_ptr<TfrxView>(std::move(b));
       }},
      {"barcode_ean13", [] {
         auto b = Placed<TfrxBarCodeView>(200, 100);
         b->BarType = TfrxBarcodeType::bcEAN13;
         b->Text = "471000001629";
         return std::unique_ptr<TfrxView>(std::move(b));
       }},
      {"barcode_qr", [] {
         auto b = Placed<TfrxBarCodeView>(200, 100);
         b->BarType = TfrxBarcodeType::bcQR;
         b->Text = "https://example.com/r?id=42";
         return std::unique_ptr<TfrxView>(std::move(b));
       }},
      {"check_box", [] {
         auto c = Placed<TfrxCheckBoxView>(40, 40);
         c->CheckColor = 0x008000;
         AllSides(c->Frame, 1);
         return std::unique_ptr<TfrxView>(std::move(c));
       }},
      {"rich", [] {
         auto r = Placed<TfrxRichView>(200, 100);
         r->RichText = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;}"
                       "\\f0\\fs20 Plain \\b rich\\b0  text\\par caf\\'e9 \\u8364?5}";
         AllSides(r->Frame, 1);
         return std::unique_ptr<TfrxView>(std::move(r));
       }},
  };
}

}  // namespace rs::engine::test
