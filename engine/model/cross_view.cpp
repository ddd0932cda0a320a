/*
 * Describes the cross-tab properties for a PropertyVisitor and parses its multi-line lists. Lines
 * splits a list into its non-blank lines, and Functions maps the CellFunctions lines to
 * TfrxCrossFunction values, throwing ReportError on an unknown name.
 */
#include "engine/model/cross_view.h"

#include <algorithm>
#include <iterator>

#include "engine/report_error.h"

namespace rs::engine {
namespace {
// Each table lists its names in the order of its enum's enumerators. Functions casts a position in
// kFunctions straight to TfrxCrossFunction, so the two orders must stay in step.
const char* const kFunctions[] = {"cfSum", "cfCount", "cfAvg", "cfMin", "cfMax"};
const char* const kSorts[] = {"soAscending", "soDescending", "soNone"};
const char* const kFormatKinds[] = {"fkText", "fkNumeric", "fkDateTime", "fkBoolean"};
}  // namespace

void TfrxCustomCrossView::DescribeProperties(PropertyVisitor& v) {
  TfrxView::DescribeProperties(v);
  // Both kinds take the same attribute names: a DB cross-tab's lines are field names, the other
  // kind's are expressions.
  v.Text("RowFields", RowItems);
  v.Text("ColumnFields", ColumnItems);
  v.Text("CellFields", CellItems);
  v.Text("CellFunctions", CellFunctions);
  v.Text("RowTitles", RowTitles);
  v.Text("CellTitles", CellTitles);
  VisitEnum(v, "RowSort", RowSort, kSorts);
  VisitEnum(v, "ColumnSort", ColumnSort, kSorts);
  v.Flag("ShowRowTotal", ShowRowTotal);
  v.Flag("ShowColumnTotal", ShowColumnTotal);
  v.Flag("ShowRowSubtotals", ShowRowSubtotals);
  v.Flag("ShowColumnSubtotals", ShowColumnSubtotals);
  v.Text("TotalText", TotalText);
  v.Text("GrandTotalText", GrandTotalText);
  DescribeFont(v, "Font", Font);
  DescribeFont(v, "HeaderFont", HeaderFont);
  VisitEnum(v, "CellFormat.Kind", CellFormat.Kind, kFormatKinds);
  v.Text("CellFormat.FormatStr", CellFormat.FormatStr);
  v.Text("CellFormat.DecimalSeparator", CellFormat.DecimalSeparator);
  v.Text("CellFormat.ThousandSeparator", CellFormat.ThousandSeparator);
  v.Color("HeaderColor", HeaderColor);
  v.Color("TotalColor", TotalColor);
  v.Color("CellColor", CellColor);
  v.Flag("ShowBorder", ShowBorder);
  v.Color("BorderColor", BorderColor);
  v.Number("MinCellWidth", MinCellWidth);
  v.Number("MaxCellWidth", MaxCellWidth);
  v.Number("CellHeight", CellHeight);
  v.Number("GapX", GapX);
  v.Number("GapY", GapY);
  v.Flag("RepeatHeaders", RepeatHeaders);
}

std::vector<std::string> TfrxCustomCrossView::Lines(const std::string& list) {
  std::vector<std::string> lines;
  size_t start = 0;
  // Using <= also reads the text after the last newline. Example: a, CR LF, a space, LF, b gives a
  // and b, because the CR is stripped and the space-only line is dropped.
  while (start <= list.size()) {
    size_t end = list.find('\n', start);
    if (end == std::string::npos) end = list.size();
    std::string line = list.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Lines made only of spaces and tabs are skipped, but the lines that are kept are not trimmed.
    if (line.find_first_not_of(" \t") != std::string::npos) lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

std::vector<TfrxCrossFunction> TfrxCustomCrossView::Functions() const {
  std::vector<TfrxCrossFunction> functions;
  for (const std::string& line : Lines(CellFunctions)) {
    // Lines returns only lines with a non-blank character, so both finds succeed; the name is
    // trimmed of spaces and tabs at both ends before the exact match.
    const std::string name = line.substr(0, line.find_last_not_of(" \t") + 1).substr(line.find_first_not_of(" \t"));
    const auto* it = std::find(std::begin(kFunctions), std::end(kFunctions), name);
    // The error message quotes at most 40 characters of the unknown name.
    if (it == std::end(kFunctions))
      throw ReportError("CellFunctions: \"" + name.substr(0, 40) + "\" is not one of cfSum, cfCount, cfAvg, cfMin, cfMax");
    functions.push_back(static_cast<TfrxCrossFunction>(it - std::begin(kFunctions)));
  }
  return functions;
}

}  // namespace rs::engine
