// Value types that views share: font, frame, fill, display format, highlight, hyperlink.
// Plain copyable structs; colours are 0x00BBGGRR with kColorNone meaning "no colour".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/model/property_visitor.h"

namespace rs::engine {

constexpr uint32_t kColorNone = 0x1FFFFFFF;
constexpr uint32_t kColorBlack = 0x000000;
constexpr uint32_t kColorWhite = 0xFFFFFF;

enum FontStyleBit { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

struct TfrxFont {
  std::string Name = "Arial";
  double Size = 10;  // points
  uint32_t Color = kColorBlack;
  int Style = 0;     // FontStyleBit set
  int Charset = 1;   // 1 = default character set, 255 = OEM
  bool Bold() const { return Style & fsBold; }
  bool Italic() const { return Style & fsItalic; }
  double HeightPx() const { return Size * 96.0 / 72.0; }
  friend bool operator==(const TfrxFont&, const TfrxFont&) = default;
};

enum class TfrxFrameStyle { fsSolid, fsDash, fsDot, fsDashDot, fsDashDotDot, fsDouble, fsAltDot, fsSquare };
enum FrameTypBit { ftLeft = 1, ftRight = 2, ftTop = 4, ftBottom = 8 };

struct TfrxFrameLine {
  uint32_t Color = kColorBlack;
  TfrxFrameStyle Style = TfrxFrameStyle::fsSolid;
  double Width = 1;
  friend bool operator==(const TfrxFrameLine&, const TfrxFrameLine&) = default;
};

struct TfrxFrame {
  int Typ = 0;  // FrameTypBit set: the sides drawn
  double Width = 1;
  TfrxFrameStyle Style = TfrxFrameStyle::fsSolid;
  uint32_t Color = kColorBlack;
  TfrxFrameLine LeftLine, TopLine, RightLine, BottomLine;
  bool DropShadow = false;
  double ShadowWidth = 4;
  uint32_t ShadowColor = kColorBlack;
  friend bool operator==(const TfrxFrame&, const TfrxFrame&) = default;
};

enum class TfrxFillType { ftBrush, ftGradient, ftGlass };
enum class TfrxBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };
enum class TfrxGradientStyle { gsHorizontal, gsVertical, gsElliptic, gsRectangle, gsVertCenter, gsHorizCenter };
enum class TfrxGlassOrientation { foVertical, foHorizontal, foVerticalMirror, foHorizontalMirror };

struct TfrxFill {
  TfrxFillType FillType = TfrxFillType::ftBrush;
  // brush fill (its background colour is the view's Color)
  uint32_t ForeColor = kColorBlack;
  TfrxBrushStyle Style = TfrxBrushStyle::bsSolid;
  // gradient fill
  uint32_t StartColor = kColorWhite;
  uint32_t EndColor = kColorBlack;
  TfrxGradientStyle GradientStyle = TfrxGradientStyle::gsHorizontal;
  // glass fill
  uint32_t GlassColor = kColorWhite;
  double Blend = 0.2;
  bool Hatch = false;
  TfrxGlassOrientation Orientation = TfrxGlassOrientation::foHorizontal;
  friend bool operator==(const TfrxFill&, const TfrxFill&) = default;
};

enum class TfrxFormatKind { fkText, fkNumeric, fkDateTime, fkBoolean };

struct TfrxDisplayFormat {
  TfrxFormatKind Kind = TfrxFormatKind::fkText;
  std::string FormatStr;         // "%2.2f", "#,##0.00", "yyyy-mm-dd", "No,Yes"
  std::string DecimalSeparator;  // empty = the locale's
  std::string ThousandSeparator;
  friend bool operator==(const TfrxDisplayFormat&, const TfrxDisplayFormat&) = default;
};

struct TfrxHighlight {
  bool Active = false;        // set while preparing when Condition held for the printed object
  std::string Condition;      // expression; empty = no highlight
  TfrxFont Font;
  uint32_t Color = kColorNone;
  bool ApplyFont = true;
  friend bool operator==(const TfrxHighlight&, const TfrxHighlight&) = default;
};

enum class TfrxHyperlinkKind { hkURL, hkAnchor, hkPageNumber, hkDetailReport, hkDetailPage, hkCustom, hkNone };

struct TfrxHyperlink {
  TfrxHyperlinkKind Kind = TfrxHyperlinkKind::hkNone;
  std::string Value;
  std::string Expression;  // evaluated into Value while preparing
  friend bool operator==(const TfrxHyperlink&, const TfrxHyperlink&) = default;
};

// Property descriptions under a path prefix ("Font", "Highlight.Font", ...).
void DescribeFont(PropertyVisitor& v, std::string_view prefix, TfrxFont& f);
void DescribeFrame(PropertyVisitor& v, TfrxFrame& f);
void DescribeFill(PropertyVisitor& v, TfrxFill& f);
void DescribeDisplayFormat(PropertyVisitor& v, TfrxDisplayFormat& f);
void DescribeHighlight(PropertyVisitor& v, TfrxHighlight& h);
void DescribeHyperlink(PropertyVisitor& v, TfrxHyperlink& h);

}  // namespace rs::engine
