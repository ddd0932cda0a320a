/*
 * Holds one output element as a tree. Add creates a child that the parent owns and returns it for
 * filling. The geometry setters record a value together with a flag that it was set. Save writes
 * the opening tag with escaped attributes, the joined class list and the style from StyleText,
 * then the children, FValue and FRawValue, and finally the closing tag.
 */
#include "exports/html5/html_item.h"

#include "exports/html5/bounds_gauge.h"
#include "exports/html5/html5_values.h"

namespace rs::engine {

TfrxHTMLItem::TfrxHTMLItem(std::string name) : FName(std::move(name)) {}
TfrxHTMLItem::~TfrxHTMLItem() = default;

TfrxHTMLItem& TfrxHTMLItem::Add(std::string tag) {
  FChildren.push_back(std::make_unique<TfrxHTMLItem>(std::move(tag)));
  return *FChildren.back();
}

void TfrxHTMLItem::AddAttribute(std::string key, std::string value) {
  FAttributes.emplace_back(std::move(key), std::move(value));
}

// Empty names are dropped and the rest are joined by one blank, so the class attribute never holds
// stray spaces.
void TfrxHTMLItem::AddCSSClass(const std::string& name) {
  if (name.empty()) return;
  if (!FClass.empty()) FClass += ' ';
  FClass += name;
}

void TfrxHTMLItem::AddTransformed(const double (&m)[6]) {
  for (int i = 0; i < 6; ++i) FMatrix[i] = m[i];
  FMatrixSet = true;
}

TfrxCSSStyle& TfrxHTMLItem::Style() {
  if (!FStyle) FStyle = std::make_unique<TfrxCSSStyle>();
  return *FStyle;
}

void TfrxHTMLItem::GaudeFrame(const TfrxBoundsGauge& gauge) {
  SetLeft(gauge.Bounds.left);
  SetTop(gauge.Bounds.top);
  SetWidth(gauge.InnerWidth());
  SetHeight(gauge.InnerHeight());
}

// Border offsets move only the left and top edges; the size stays the inner size taken from the
// gauge.
void TfrxHTMLItem::Gaude(const TfrxBoundsGauge& gauge) {
  GaudeFrame(gauge);
  if (gauge.Borders.left) SetLeft(FLeft + gauge.Borders.left);
  if (gauge.Borders.top) SetTop(FTop + gauge.Borders.top);
}

// Example: left 10, width 20 and size 2 give left 9, width 22.
void TfrxHTMLItem::WidenBy(double size) {
  SetLeft(FLeft - size / 2);
  SetTop(FTop - size / 2);
  SetWidth(FWidth + size);
  SetHeight(FHeight + size);
}

// Example: left 50 with width -20 becomes left 30 with width 20, covering the same span.
void TfrxHTMLItem::DoPositive() {
  if (FWidth < 0) {
    FLeft += FWidth;
    FWidth = -FWidth;
  }
  if (FHeight < 0) {
    FTop += FHeight;
    FHeight = -FHeight;
  }
}

std::string TfrxHTMLItem::EscapeAttribute(std::string_view value) { return EscapeHTMLAttribute(value); }

// The geometry is added to a local style, so the stored style is never extended. Only geometry
// whose setter has run is written.
std::string TfrxHTMLItem::StyleText() const {
  TfrxCSSStyle style;
  if (FStyle) FStyle->AssignTo(style);
  if (FLeftSet) style.Add("left", HTMLLength(FLeft, FAllowNegativeLeft));
  if (FTopSet) style.Add("top", HTMLLength(FTop));
  if (FWidthSet) style.Add("width", HTMLLength(PixelExtent(FLeft, FWidth)));
  if (FHeightSet) style.Add("height", HTMLLength(PixelExtent(FTop, FHeight)));
  if (FRotation != 0) style.Add("transform", "rotate(" + std::to_string(FRotation) + "deg)");
  // Scale and skew keep three decimals, and the translation is rounded to whole units.
  if (FMatrixSet) {
    style.Add("transform", "matrix(" + FixedNumber(FMatrix[0], 3) + ", " + FixedNumber(FMatrix[1], 3) + ", " +
                               FixedNumber(FMatrix[2], 3) + ", " + FixedNumber(FMatrix[3], 3) + ", " +
                               FixedNumber(FMatrix[4], 0) + ", " + FixedNumber(FMatrix[5], 0) + ")");
  }
  return style.Text(false);
}

void TfrxHTMLItem::Save(std::ostream& out, bool formatted) const {
  // The tag is the name up to its first blank, so "div id=x" gives "div". A name without a blank
  // is used whole.
  const std::string tag = FName.substr(0, FName.find(' '));
  out << '<' << FName;
  for (const auto& [key, value] : FAttributes) out << ' ' << key << "=\"" << EscapeAttribute(value) << '"';
  if (!FClass.empty()) out << " class=\"" << FClass << '"';
  if (const std::string style = StyleText(); !style.empty()) out << " style=\"" << style << '"';
  out << '>';
  // In formatted output, no line break follows an opening a, tr or td tag.
  if (formatted && tag != "a" && tag != "tr" && tag != "td") out << "\r\n";
  for (const auto& child : FChildren) child->Save(out, formatted);
  if (!FValue.empty()) {
    out << FValue;
    if (formatted) out << "\r\n";
  }
  out << FRawValue;
  // Every element but the void img is closed, so the page parses the same in strict readers.
  if (tag != "img") out << "</" << tag << '>';
}

}  // namespace rs::engine
