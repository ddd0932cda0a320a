// Text views. TfrxCustomMemoView holds everything the text filters read; TfrxMemoView is the
// object templates place. Text holds lines separated by "\n"; parts in the expression
// delimiters ("[" and "]" by default) are evaluated while preparing.
#pragma once

#include <string>
#include <vector>

#include "engine/model/view.h"

namespace rs::engine {

enum class TfrxHAlign { haLeft, haRight, haCenter, haBlock };
enum class TfrxVAlign { vaTop, vaBottom, vaCenter };
enum class TfrxStretchMode { smDontStretch, smActualHeight, smMaxHeight };

class TfrxCustomMemoView : public TfrxView {
 public:
  void DescribeProperties(PropertyVisitor& v) override;

  std::string Text;
  TfrxFont Font;
  TfrxHAlign HAlign = TfrxHAlign::haLeft;
  TfrxVAlign VAlign = TfrxVAlign::vaTop;
  double GapX = 2, GapY = 1;
  double LineSpacing = 2, CharSpacing = 0, ParagraphGap = 0;
  bool WordBreak = false;
  bool WordWrap = true;
  int Rotation = 0;  // degrees
  bool RTLReading = false;
  bool AllowHTMLTags = false;
  bool AllowExpressions = true;
  std::string ExpressionDelimiters = "[,]";
  bool HideZeros = false;
  bool Clipped = true;
  bool SuppressRepeated = false;
  TfrxHighlight Highlight;
  TfrxDisplayFormat DisplayFormat;
  TfrxStretchMode StretchMode = TfrxStretchMode::smDontStretch;

  std::vector<std::string> Memo() const;  // Text as lines
};

class TfrxMemoView final : public TfrxCustomMemoView {
 public:
  RS_COMPONENT_CLASS(TfrxMemoView)
};

}  // namespace rs::engine
