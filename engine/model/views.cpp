/*
 * Describes the properties of line, shape, picture, rich text, gradient, barcode and check-box
 * views, each after TfrxView's own, and recognises a picture's format from its leading bytes. Each
 * enum name array follows its enum's order, because VisitEnum passes the enum value as the index.
 */
#include "engine/model/views.h"

namespace rs::engine {
namespace {
const char* const kShapes[] = {"skRectangle", "skRoundRectangle", "skEllipse", "skTriangle",
                               "skDiamond", "skDiagonal1", "skDiagonal2"};
const char* const kGradientStyles[] = {"gsHorizontal", "gsVertical", "gsElliptic",
                                       "gsRectangle", "gsVertCenter", "gsHorizCenter"};
// Same order as TfrxBarcodeType; a new symbology goes at the end of both, so that existing values
// keep their names.
const char* const kBarTypes[] = {"bcCode128", "bcEAN13",  "bcQR",      "bcCode39",          "bcCode93",
                                  "bcEAN8",    "bcUPCA",   "bcUPCE",    "bcITF14",           "bcInterleaved2of5",
                                  "bcGS1_128", "bcCodabar", "bcPDF417", "bcDataMatrix",      "bcAztec"};
const char* const kCheckStyles[] = {"csCross", "csCheck", "csLineCross", "csPlus"};
}  // namespace

void TfrxLineView::DescribeProperties(PropertyVisitor& v) {
  TfrxView::DescribeProperties(v);
  v.Flag("Diagonal", Diagonal);
  v.Flag("ArrowStart", ArrowStart);
  v.Flag("ArrowEnd", ArrowEnd);
  v.Number("ArrowLength", ArrowLength);
  v.Number("ArrowWidth", ArrowWidth);
  v.Flag("ArrowSolid", ArrowSolid);
}

void TfrxShapeView::DescribeProperties(PropertyVisitor& v) {
  TfrxView::DescribeProperties(v);
  VisitEnum(v, "Shape", Shape, kShapes);
  v.Integer("Curve", Curve);
}

void TfrxPictureView::DescribeProperties(PropertyVisitor& v) {
  TfrxView::DescribeProperties(v);
  // The raw picture bytes are visited as binary under the Picture.Data path, and written as base64
  // in text.
  v.Bytes("Picture.Data", Picture);
  v.Flag("Stretched", Stretched);
  v.Flag("KeepAspectRatio", KeepAspectRatio);
  v.Flag("Center", Center);
  v.Flag("Transparent", Transparent);
  v.Color("TransparentColor", TransparentColor);
}

// Checks the signatures in order and returns the first match; an empty or unrecognised buffer
// gives an empty string.
std::string TfrxPictureView::PictureFormat() const {
  if (Picture.rfind("\x89PNG\r\n\x1a\n", 0) == 0) return "png";
  if (Picture.rfind("\xff\xd8\xff", 0) == 0) return "jpeg";
  if (Picture.rfind("BM", 0) == 0) return "bmp";
  // An enhanced metafile: the header record (type 1) with the " EMF" signature at byte 40.
  if (Picture.size() >= 88 && Picture.compare(0, 4, std::string("\x01\0\0\0", 4)) == 0 &&
      Picture.compare(40, 4, " EMF") == 0)
    return "emf";
  // Reached when no signature matched, including buffers shorter than 88 bytes, which the EMF test
  // rejects before it reads bytes 40 to 43.
  return {};
}

void TfrxRichView::DescribeProperties(PropertyVisitor& v) {
  TfrxView::DescribeProperties(v);
  v.Text("RichText", RichText);
}

void TfrxGradientView::DescribeProperties(PropertyVisitor& v) {
  TfrxView::DescribeProperties(v);
  v.Color("BeginColor", BeginColor);
  v.Color("EndColor", EndColor);
  VisitEnum(v, "Style", Style, kGradientStyles);
}

void TfrxBarCodeView::DescribeProperties(PropertyVisitor& v) {
  TfrxView::DescribeProperties(v);
  VisitEnum(v, "BarType", BarType, kBarTypes);
  v.Text("Text", Text);
  v.Text("Expression", Expression);
  v.Flag("ShowText", ShowText);
  v.Integer("Rotation", Rotation);
  v.Number("Zoom", Zoom);
  // The font's properties go under the "Font" prefix, such as "Font.Name".
  DescribeFont(v, "Font", Font);
}

void TfrxCheckBoxView::DescribeProperties(PropertyVisitor& v) {
  TfrxView::DescribeProperties(v);
  v.Flag("Checked", Checked);
  v.Text("Expression", Expression);
  VisitEnum(v, "CheckStyle", CheckStyle, kCheckStyles);
  VisitEnum(v, "UncheckStyle", UncheckStyle, kCheckStyles);
  v.Color("CheckColor", CheckColor);
}

}  // namespace rs::engine
