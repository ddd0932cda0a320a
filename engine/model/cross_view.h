// Cross-tab views: a table summarising a dataset by row and column dimensions. TfrxDBCrossView
// names the dataset's fields; TfrxCrossView evaluates expressions once per record of DataSet.
// Model and properties only: the band engine expands a cross-tab into text cells while preparing
// (engine/crosstab), so every export shows it the way it shows memos.
#pragma once

#include <string>
#include <vector>

#include "engine/model/view.h"

namespace rs::engine {

enum class TfrxCrossFunction { cfSum, cfCount, cfAvg, cfMin, cfMax };
enum class TfrxCrossSort { soAscending, soDescending, soNone };

class TfrxCustomCrossView : public TfrxView {
 public:
  void DescribeProperties(PropertyVisitor& v) override;

  // One line per level, outermost first ("\n" between lines; "\r\n" is read as well).
  std::string RowItems, ColumnItems, CellItems;
  std::string CellFunctions = "cfSum";  // one per cell line; missing lines repeat the last
  std::string RowTitles;                // captions of the row levels in the corner
  std::string CellTitles;               // captions of the cells when there are several
  TfrxCrossSort RowSort = TfrxCrossSort::soAscending;
  TfrxCrossSort ColumnSort = TfrxCrossSort::soAscending;
  bool ShowRowTotal = true, ShowColumnTotal = true;        // grand totals
  bool ShowRowSubtotals = true, ShowColumnSubtotals = true;  // totals of the outer levels
  std::string TotalText = "Total";
  std::string GrandTotalText = "Grand Total";
  TfrxFont Font;
  TfrxFont HeaderFont{.Style = fsBold};
  TfrxDisplayFormat CellFormat;
  uint32_t HeaderColor = 0xE8E8E8;
  uint32_t TotalColor = 0xF4F4F4;
  uint32_t CellColor = kColorNone;
  bool ShowBorder = true;
  uint32_t BorderColor = 0x808080;
  double MinCellWidth = 40, MaxCellWidth = 240;
  double CellHeight = 0;  // 0: the font's line height plus the gaps
  double GapX = 4, GapY = 2;
  bool RepeatHeaders = true;  // on the pages a large cross-tab continues on

  // The lines of RowItems, ColumnItems, CellItems and the other lists, blank lines left out.
  static std::vector<std::string> Lines(const std::string& list);
  std::vector<TfrxCrossFunction> Functions() const;
  // True: the items are expressions (TfrxCrossView); false: field names of DataSet.
  virtual bool ItemsAreExpressions() const = 0;
};

class TfrxCrossView final : public TfrxCustomCrossView {
 public:
  RS_COMPONENT_CLASS(TfrxCrossView)
  bool ItemsAreExpressions() const override { return true; }
};

class TfrxDBCrossView final : public TfrxCustomCrossView {
 public:
  RS_COMPONENT_CLASS(TfrxDBCrossView)
  bool ItemsAreExpressions() const override { return false; }
};

}  // namespace rs::engine
