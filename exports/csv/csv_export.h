// TfrxCSVExport: the text of prepared pages as comma-separated values. Each page is laid into the
// export grid (TfrxIEMatrix); every grid row becomes one line (CR LF) and every cell one field, so
// the columns of a listing stay columns in a spreadsheet. Pages follow one another in one file.
//
// Fields: a field ends with the separator's first character; the separator after a row's last
// field is left out. An object spanning several cells writes its text once and the whole
// Separator for each further cell; an empty cell is an empty field, so values keep their column.
// A grid row without any object is an empty line. A field holding the separator character, a
// double quote or a control character is quoted, inner quotes doubled (RFC 4180).
//
// Text: a memo's own lines (not the lines its box wraps them to). With NoSysSymbols (the default)
// a line break or tab becomes one blank, so words never run together; without it line breaks
// (as CR LF) and tabs stay inside a quoted field. Other control characters are always dropped.
//
// Encoding: the ANSI code page, UTF-8 with UTF8, the OEM code page with OEMCodepage (which wins).
// Fields are formed in Unicode and each page is converted once; a character the code page cannot
// hold becomes "?" (and a field that may then show a "?" separator is quoted). ByteOrderMark puts
// EF BB BF first when writing UTF-8, which spreadsheet programs need to detect it.
#pragma once

#include <memory>
#include <ostream>
#include <string>

#include "engine/export/export_filter.h"

namespace rs::engine {

class TfrxIEMatrix;
struct TfrxIEMObject;

class TfrxCSVExport final : public TfrxCustomExportFilter {
 public:
  TfrxCSVExport();
  ~TfrxCSVExport() override;

  std::string Separator;      // UTF-8; the locale's list separator ("," when it has none) by default
  bool OEMCodepage = false;
  bool UTF8 = false;
  bool NoSysSymbols = true;
  bool ForcedQuotes = false;  // quote every non-empty field
  bool ByteOrderMark = false;
  int AnsiCodePage = 0;       // 0: the host's ANSI code page
  int OemCodePage = 0;        // 0: the host's OEM code page

  bool Start() override;
  void StartPage(const TfrxReportPage& page, int index) override;
  void ExportObject(const TfrxView& view) override;
  void FinishPage(const TfrxReportPage& page, int index) override;
  void Finish() override;

 private:
  void WriteRow(int y);
  void AppendField(const TfrxIEMObject& obj);

  std::unique_ptr<TfrxIEMatrix> matrix_;
  std::ostream* out_ = nullptr;
  bool owns_out_ = false;
  std::string field_end_;   // the separator's first character
  std::string separator_;   // the whole separator
  std::string page_;        // the lines of the page being written, UTF-8
  size_t last_end_size_ = 0;  // bytes of the separator character that ended the row so far
  int code_page_ = 65001;
};

}  // namespace rs::engine
