// The drawable views other than text: line, shape, picture, rich text, gradient, barcode and
// check box. Model and properties only; drawing lives with the canvases.
#pragma once

#include <string>

#include "engine/model/view.h"

namespace rs::engine {

// A line from (Left, Top) to (Left + Width, Top + Height); its colour and width are the frame's.
class TfrxLineView final : public TfrxView {
 public:
  RS_COMPONENT_CLASS(TfrxLineView)
  void DescribeProperties(PropertyVisitor& v) override;
  bool Diagonal = false;
  bool ArrowStart = false, ArrowEnd = false;
  double ArrowLength = 20, ArrowWidth = 5;
  bool ArrowSolid = false;
};

enum class TfrxShapeKind { skRectangle, skRoundRectangle, skEllipse, skTriangle, skDiamond, skDiagonal1, skDiagonal2 };

class TfrxShapeView final : public TfrxView {
 public:
  RS_COMPONENT_CLASS(TfrxShapeView)
  void DescribeProperties(PropertyVisitor& v) override;
  TfrxShapeKind Shape = TfrxShapeKind::skRectangle;
  int Curve = 0;  // corner radius factor of round rectangles
};

// Picture bytes as stored (PNG, JPEG, BMP or an enhanced metafile, recognised by their
// signature), or the blob of DataField while preparing. The page background picture is the one named "_pagebackground".
class TfrxPictureView final : public TfrxView {
 public:
  RS_COMPONENT_CLASS(TfrxPictureView)
  void DescribeProperties(PropertyVisitor& v) override;
  std::string Picture;
  bool Stretched = true;
  bool KeepAspectRatio = true;
  bool Center = false;
  bool Transparent = false;
  uint32_t TransparentColor = kColorWhite;
  // "png", "jpeg", "bmp", "emf" or "" when the bytes are none of these.
  std::string PictureFormat() const;
};

// Rich text: RTF source in RichText (expressions in brackets are evaluated while preparing).
class TfrxRichView final : public TfrxView {
 public:
  RS_COMPONENT_CLASS(TfrxRichView)
  void DescribeProperties(PropertyVisitor& v) override;
  std::string RichText;
};

class TfrxGradientView final : public TfrxView {
 public:
  RS_COMPONENT_CLASS(TfrxGradientView)
  void DescribeProperties(PropertyVisitor& v) override;
  uint32_t BeginColor = kColorWhite;
  uint32_t EndColor = kColorBlack;
  TfrxGradientStyle Style = TfrxGradientStyle::gsHorizontal;
};

// The symbologies by their template names; the first three are the oldest and keep their numbers.
enum class TfrxBarcodeType {
  bcCode128, bcEAN13, bcQR, bcCode39, bcCode93, bcEAN8, bcUPCA, bcUPCE, bcITF14, bcInterleaved2of5,
  bcGS1_128, bcCodabar, bcPDF417, bcDataMatrix, bcAztec
};

// Text holds what is encoded; Expression, when set, is evaluated into Text while preparing.
class TfrxBarCodeView final : public TfrxView {
 public:
  RS_COMPONENT_CLASS(TfrxBarCodeView)
  void DescribeProperties(PropertyVisitor& v) override;
  TfrxBarcodeType BarType = TfrxBarcodeType::bcCode128;
  std::string Text;
  std::string Expression;
  bool ShowText = true;
  int Rotation = 0;
  double Zoom = 1;
  TfrxFont Font;
};

enum class TfrxCheckStyle { csCross, csCheck, csLineCross, csPlus };

// Checked, or the truth of Expression evaluated while preparing.
class TfrxCheckBoxView final : public TfrxView {
 public:
  RS_COMPONENT_CLASS(TfrxCheckBoxView)
  void DescribeProperties(PropertyVisitor& v) override;
  bool Checked = true;
  std::string Expression;
  TfrxCheckStyle CheckStyle = TfrxCheckStyle::csCheck;
  TfrxCheckStyle UncheckStyle = TfrxCheckStyle::csCross;
  uint32_t CheckColor = kColorBlack;
};

}  // namespace rs::engine
