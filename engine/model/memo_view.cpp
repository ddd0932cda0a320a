/*
 * Describes the memo view properties for a PropertyVisitor and splits Text into lines. The enum
 * name tables follow the enumerator order of TfrxHAlign, TfrxVAlign and TfrxStretchMode.
 */
#include "engine/model/memo_view.h"

namespace rs::engine {
namespace {
const char* const kHAlign[] = {"haLeft", "haRight", "haCenter", "haBlock"};
const char* const kVAlign[] = {"vaTop", "vaBottom", "vaCenter"};
const char* const kStretch[] = {"smDontStretch", "smActualHeight", "smMaxHeight"};
}  // namespace

void TfrxCustomMemoView::DescribeProperties(PropertyVisitor& v) {
  TfrxView::DescribeProperties(v);
  v.Text("Text", Text);
  DescribeFont(v, "Font", Font);
  VisitEnum(v, "HAlign", HAlign, kHAlign);
  VisitEnum(v, "VAlign", VAlign, kVAlign);
  v.Number("GapX", GapX);
  v.Number("GapY", GapY);
  v.Number("LineSpacing", LineSpacing);
  v.Number("CharSpacing", CharSpacing);
  v.Number("ParagraphGap", ParagraphGap);
  v.Flag("WordBreak", WordBreak);
  v.Flag("WordWrap", WordWrap);
  v.Integer("Rotation", Rotation);
  v.Flag("RTLReading", RTLReading);
  v.Flag("AllowHTMLTags", AllowHTMLTags);
  v.Flag("AllowExpressions", AllowExpressions);
  v.Text("ExpressionDelimiters", ExpressionDelimiters);
  v.Flag("HideZeros", HideZeros);
  v.Flag("Clipped", Clipped);
  v.Flag("SuppressRepeated", SuppressRepeated);
  DescribeHighlight(v, Highlight);
  DescribeDisplayFormat(v, DisplayFormat);
  VisitEnum(v, "StretchMode", StretchMode, kStretch);
}

std::vector<std::string> TfrxCustomMemoView::Memo() const {
  std::vector<std::string> lines;
  size_t start = 0;
  // Each newline ends a line, so a trailing newline yields a final empty line: a, LF gives a and
  // an empty line, and a lone LF gives two empty lines. A CR before each LF is dropped.
  while (true) {
    size_t end = Text.find('\n', start);
    std::string line = Text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  // Without this step, empty Text would produce one empty line; with it, it produces none.
  if (Text.empty()) lines.clear();
  return lines;
}

}  // namespace rs::engine
