// TfrxSimpleTextExport: prepared pages printed into plain text, as a line printer would. Each page
// goes through the export grid (TfrxIEMatrix) and is drawn into a grid of character cells
// (TextGrid) whose cell size is estimated from the text objects on the page: report units per
// column from the narrowest characters any object needs, units per line from the tightest line
// pitch. Texts are aligned in their boxes, frames optionally drawn with "|" and "-", runs of blank
// columns squeezed to two, blank lines dropped unless EmptyLines, and a form feed follows each
// page with PageBreaks. Lines end with CR LF.
//
// Bounds: the cell size is at least one report unit each way and estimates that are zero,
// negative or not finite are ignored, so a page never has more columns or lines than report
// units (and never more than kMaxCells cells); text beyond the grid's edges is cut off.
//
// Encoding: the ANSI code page, UTF-8 with UTF8, the OEM code page with OEMCodepage (which wins).
// A character takes as many columns as it takes bytes in a code page (one "?" for a character
// the code page cannot hold), and in UTF-8 two columns when it is a wide (East Asian) character,
// so that columns stay aligned on a terminal and no character is ever cut in half.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <unordered_map>

#include "engine/export/export_filter.h"

namespace rs::engine {

class TfrxIEMatrix;
class TextGrid;
struct TfrxIEMObject;

class TfrxSimpleTextExport final : public TfrxCustomExportFilter {
 public:
  TfrxSimpleTextExport();
  ~TfrxSimpleTextExport() override;

  static constexpr double kMaxCells = 8e6;

  bool PageBreaks = true;  // a form feed after each page
  bool Frames = false;     // frame sides as "|" and "-"
  bool EmptyLines = false;
  bool OEMCodepage = false;
  bool UTF8 = false;
  bool DeleteEmptyColumns = true;
  int AnsiCodePage = 0;  // 0: the host's ANSI code page
  int OemCodePage = 0;   // 0: the host's OEM code page

  bool Start() override;
  void StartPage(const TfrxReportPage& page, int index) override;
  void ExportObject(const TfrxView& view) override;
  void FinishPage(const TfrxReportPage& page, int index) override;
  void Finish() override;

  // Report units per column and per line of the page last finished.
  double UnitsPerColumn() const { return px_; }
  double UnitsPerLine() const { return py_; }

 private:
  void EstimateCellSize();
  void DrawObject(TextGrid& grid, const TfrxIEMObject& obj);
  void DrawFrame(TextGrid& grid, const TfrxIEMObject& obj);
  int Columns(char32_t c);
  int LineColumns(const std::string& line);

  std::unique_ptr<TfrxIEMatrix> matrix_;
  std::ostream* out_ = nullptr;
  bool owns_out_ = false;
  double px_ = 65535, py_ = 65535;
  int code_page_ = 65001;
  std::unordered_map<char32_t, int> columns_;  // columns of the characters beyond ASCII
};

}  // namespace rs::engine
