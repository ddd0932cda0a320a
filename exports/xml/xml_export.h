// TfrxXMLExport: the prepared report as one Excel 2003 XML spreadsheet (SpreadsheetML), which
// spreadsheet programs open as a workbook.
//
// All pages are stacked into one export grid (TfrxIEMatrix): each grid style becomes a
// spreadsheet style, each grid row a row, each text object a cell merged across the columns and
// rows it spans; a text with a numeric display format that reads back as a number is a Number
// cell, everything else a String cell. Page boundaries become row breaks, and the workbook can
// be split into worksheets (see Split). Pictures are not written.
//
// Output goes to Stream or to FileName through the transport. A grid larger than MaxCells, and
// any failure to write, is reported through HandleError (the report's error list); the file is
// then not written, or incomplete.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/export/export_filter.h"
#include "exports/matrix/grid_limits.h"
#include "exports/xml/xml_workbook.h"

namespace rs::engine {

class TfrxIEMatrix;

class TfrxXMLExport final : public TfrxCustomExportFilter {
 public:
  TfrxXMLExport();
  ~TfrxXMLExport() override;

  bool ExportPageBreaks = true;  // row breaks at page boundaries (only with EmptyLines)
  bool ExportStyles = true;      // styles and the cells' references to them
  bool Wysiwyg = true;           // a fine grid (edges 0.5 apart merge) rather than a coarse one (10)
  bool Background = true;        // the page background, with EmptyLines only
  std::string Creator = "VivoRedevo";
  bool EmptyLines = true;        // keep rows without any object
  TfrxSplitToSheet Split = TfrxSplitToSheet::ssNotSplit;
  size_t MaxCells = kDefaultMaxGridCells;  // the grid budget; 0: none

  // Rows per worksheet: a count above 0 splits by rows (ssRowsCount), 0 or less splits not at all.
  void SetRowsCount(int rows);
  int RowsCount() const { return rows_count_; }

  bool Start() override;
  void StartPage(const TfrxReportPage& page, int index) override;
  void ExportObject(const TfrxView& view) override;
  void FinishPage(const TfrxReportPage& page, int index) override;
  void Finish() override;

 private:
  void WriteTo(std::ostream& out, TfrxIEMatrix& matrix);

  std::unique_ptr<TfrxIEMatrix> matrix_;
  std::vector<XmlSheetPage> pages_;  // one per page stacked into the grid
  int rows_count_ = 0;
};

}  // namespace rs::engine
