// TfrxRTFExport: the prepared report as one Rich Text Format document (RTF 1.x as Word and
// LibreOffice read it).
//
// All pages are stacked into one export grid (TfrxIEMatrix). Every grid row that holds something
// becomes a table row and every object a cell reaching to its right edge; an object spanning
// several rows becomes a vertically merged cell. Texts keep font, colour, style, alignment,
// spacing and borders; rich text is spliced in with its fonts and colours renumbered to the
// document's tables (rtf_rich_text.h); pictures are embedded as hexadecimal data
// (rtf_picture.h). Page boundaries become section breaks carrying each page's paper size,
// margins and orientation; the page header and footer go into the rows of their page
// (hfText), once into the document's own header and footer (hfPrint), or nowhere (hfNone).
//
// Every text from the report is escaped (rtf_text.h), so braces balance whatever it holds.
// Deterministic output: the creation time written into the document information is
// CreationTime when set, else SOURCE_DATE_EPOCH (seconds, in UTC) when that is set, else now.
// One export at a time, on one thread.
#pragma once

#include <ctime>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "engine/export/export_filter.h"
#include "exports/rtf/rtf_picture.h"

namespace rs {
class FontService;
}

namespace rs::engine {

class RtfColorTable;
class RtfFontTable;
class TfrxIEMatrix;
struct TfrxIEMObject;

enum class TfrxHeaderFooterMode { hfText, hfPrint, hfNone };

class TfrxRTFExport final : public TfrxCustomExportFilter {
 public:
  TfrxRTFExport();
  ~TfrxRTFExport() override;

  bool ExportPageBreaks = true;  // page boundaries become section breaks
  bool ExportPictures = true;    // objects that are neither text nor borders are exported as pictures
  bool Wysiwyg = true;           // grid edges closer than 0.5 merge (else 10)
  std::string Creator = "VivoRedevo";
  TfrxHeaderFooterMode HeaderFooterMode = TfrxHeaderFooterMode::hfText;
  bool AutoSize = false;  // row heights are minimum heights instead of exact heights
  TfrxRTFPictureType PictureType = TfrxRTFPictureType::gpPNG;
  std::optional<std::time_t> CreationTime;

  // Fonts for pictures and wrapping; the process-wide ones unless set (must outlive the export).
  void SetFontService(FontService& fonts) { fonts_ = &fonts; }

  bool Start() override;
  void StartPage(const TfrxReportPage& page, int index) override;
  void ExportObject(const TfrxView& view) override;
  void FinishPage(const TfrxReportPage& page, int index) override;
  void Finish() override;

 private:
  enum class Pass { kHeader, kFooter, kBody };

  void CreateMatrix();
  void PrePass();
  void WriteDocument(std::ostream& out);
  std::string Head() const;
  std::string SectionWords(int page) const;
  void WritePass(Pass pass);
  bool PageBreakAt(int y);
  bool ShowsNothing(int y);
  void WriteRow(int y, Pass pass);
  bool InPass(const TfrxIEMObject& obj, Pass pass) const;
  std::string CellBorders(const TfrxIEMObject& obj);
  std::string CellContent(TfrxIEMObject& obj);
  std::string TextContent(TfrxIEMObject& obj);
  std::string PictureContent(TfrxIEMObject& obj);
  void Put(const std::string& piece);
  void Flush();

  std::unique_ptr<TfrxIEMatrix> matrix_;
  std::unique_ptr<RtfFontTable> fonts_table_;
  std::unique_ptr<RtfColorTable> colors_table_;
  int current_page_ = 0;       // pages started
  int page_index_ = -1;        // the report's index of the page being exported
  int last_page_index_ = -1;   // the last page of the range, whose footer hfPrint keeps
  // Writing state.
  std::ostream* out_ = nullptr;
  std::string buffer_;
  int page_ = 0;            // the page the rows being written are on
  bool page_top_ = false;   // the next row written starts a page after a section break
  FontService* fonts_ = nullptr;
};

}  // namespace rs::engine
