// Colours, pens, brushes and fonts as a canvas uses them, modelled on the GDI objects that the
// metafile records: a pen width of 0 is one device pixel whatever the transform; hatch brushes
// draw their lines on a device-aligned 8-pixel grid and leave the background transparent.
#pragma once

#include <cstdint>
#include <string>

#include "platform/fonts/font_request.h"

namespace rs {

struct Color {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Color&) const = default;
  // The GDI COLORREF value 0x00BBGGRR.
  std::uint32_t ToColorRef() const { return r | (g << 8) | (std::uint32_t{b} << 16); }
  static Color FromColorRef(std::uint32_t c) {
    return {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c >> 16)};
  }
};

inline constexpr Color kBlack{0, 0, 0};
inline constexpr Color kWhite{255, 255, 255};

// Values are the GDI pen styles (PS_SOLID ...).
enum class PenStyle : std::uint8_t { kSolid = 0, kDash = 1, kDot = 2, kDashDot = 3, kDashDotDot = 4, kNull = 5 };
// Values are the GDI end caps and joins shifted down (PS_ENDCAP_ROUND = 0 ...).
enum class LineCap : std::uint8_t { kRound = 0, kSquare = 1, kFlat = 2 };
enum class LineJoin : std::uint8_t { kRound = 0, kBevel = 1, kMiter = 2 };

struct Pen {
  Color color = kBlack;
  double width = 1;  // canvas units; 0 draws one device pixel wide
  PenStyle style = PenStyle::kSolid;
  LineCap cap = LineCap::kRound;
  LineJoin join = LineJoin::kRound;
  bool operator==(const Pen&) const = default;
};

// kHorizontal .. kDiagonalCross are the GDI hatch styles HS_HORIZONTAL (0) .. HS_DIAGCROSS (5).
enum class BrushStyle : std::uint8_t {
  kHorizontal = 0, kVertical = 1, kForwardDiagonal = 2, kBackwardDiagonal = 3, kCross = 4, kDiagonalCross = 5,
  kSolid = 6, kClear = 7,
};

struct Brush {
  Color color = kWhite;
  BrushStyle style = BrushStyle::kSolid;
  bool IsHatch() const { return static_cast<int>(style) <= static_cast<int>(BrushStyle::kDiagonalCross); }
  bool operator==(const Brush&) const = default;
};

enum class FillRule : std::uint8_t { kEvenOdd = 1, kNonZero = 2 };  // GDI ALTERNATE, WINDING

struct Font {
  std::string family = "Arial";
  double height = 13.333;  // em size in canvas units (10 pt at 96 units per inch)
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikeout = false;
  std::uint8_t charset = kDefaultCharset;
  Color color = kBlack;
  double angle = 0;  // degrees, counter-clockwise, about the text's reference point
  bool operator==(const Font&) const = default;

  FontRequest Request() const { return {family, height * 72.0 / 96.0, bold, italic, charset}; }
};

}  // namespace rs
