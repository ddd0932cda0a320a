// TfrxHTMLItem: one element of the layered page, with its children, kept until the queue writes
// it. Geometry is in report pixels; widths and heights are written as the distance between the
// rounded edges, so that neighbouring elements meet without gaps.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "exports/html5/css_style.h"

namespace rs::engine {

class TfrxBoundsGauge;

class TfrxHTMLItem {
 public:
  // `name` is the tag, optionally followed by a blank and attributes written as they are.
  explicit TfrxHTMLItem(std::string name);
  ~TfrxHTMLItem();

  TfrxHTMLItem& Add(std::string tag);
  // Attribute value as plain text; escaped when written.
  void AddAttribute(std::string key, std::string value);
  void AddCSSClass(const std::string& name);
  void AddRotated(int degrees) { FRotation = degrees; }
  void AddTransformed(const double (&m)[6]);
  // Markup written as the element's content, after the children.
  void SetValue(std::string markup) { FValue = std::move(markup); }
  void SetRawValue(std::string bytes) { FRawValue = std::move(bytes); }
  TfrxCSSStyle& Style();

  void SetLeft(double v) { FLeft = v; FLeftSet = true; }
  void SetTop(double v) { FTop = v; FTopSet = true; }
  void SetWidth(double v) { FWidth = v; FWidthSet = true; }
  void SetHeight(double v) { FHeight = v; FHeightSet = true; }
  double Left() const { return FLeft; }
  double Top() const { return FTop; }
  double Width() const { return FWidth; }
  double Height() const { return FHeight; }
  void AllowNegativeLeft(bool allow) { FAllowNegativeLeft = allow; }

  // Geometry of the content inside the frame borders, and of the frame element itself.
  void Gaude(const TfrxBoundsGauge& gauge);
  void GaudeFrame(const TfrxBoundsGauge& gauge);
  // Grows the box by `size` around its centre (an SVG stroke reaches half its width outside).
  void WidenBy(double size);
  // A negative width or height becomes positive by moving the left or top edge.
  void DoPositive();

  static std::string EscapeAttribute(std::string_view value);
  void Save(std::ostream& out, bool formatted) const;

 private:
  std::string StyleText() const;

  std::string FName;
  std::vector<std::pair<std::string, std::string>> FAttributes;
  std::string FValue;
  std::string FRawValue;
  std::vector<std::unique_ptr<TfrxHTMLItem>> FChildren;
  double FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  bool FLeftSet = false, FTopSet = false, FWidthSet = false, FHeightSet = false;
  std::unique_ptr<TfrxCSSStyle> FStyle;
  std::string FClass;
  int FRotation = 0;
  bool FAllowNegativeLeft = false;
  double FMatrix[6] = {1, 0, 0, 1, 0, 0};
  bool FMatrixSet = false;
};

}  // namespace rs::engine
