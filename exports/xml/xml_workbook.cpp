/*
 * Streams a SpreadsheetML workbook from the prepared grid. Write emits the head and styles, then
 * writes each grid row through WriteRow and WriteCell, closing and opening worksheets where
 * SheetEndsBefore asks. XML collects in buffer_ through xml_, and Flush passes it to the stream in
 * chunks. StartSheet resets the per-sheet state that the loop updates and EndSheet reads, so each
 * EndSheet closes the sheet the last StartSheet opened. WriteCell sets its objects' Counter so
 * that a merged object is written once.
 */
#include "exports/xml/xml_workbook.h"

#include <cmath>
#include <optional>
#include <ostream>

#include "exports/matrix/cell_number.h"
#include "exports/matrix/ie_matrix.h"
#include "exports/matrix/page_rows.h"
#include "exports/xml/sheet_names.h"
#include "exports/xml/xml_styles.h"
#include "platform/text/number_text.h"
#include "platform/text/xml_escape.h"
#include "platform/text/xml_writer.h"

namespace rs::engine {
namespace {

// A name made of a prefix and a number ("ce12"). Built by appending: GCC 12 warns wrongly about
// "literal" + std::string.
std::string Name(const char* prefix, long long number) {
  std::string name(prefix);
  AppendInt(name, number);
  return name;
}

// Report units per spreadsheet point, across and down, and millimetres per margin unit, as
// spreadsheet programs have read this format's files for years.
constexpr double kColumnUnits = 1.6;
// Example: a column 100 report units wide is written as 62.50 points, a row 20 units high as
// 14.53, and a 10 mm margin as 0.38.
constexpr double kRowUnits = 1.376;
constexpr double kMarginMm = 26.6;
// The buffer goes to the stream once it holds 64 KiB, so the XML of a large report is not kept
// whole in memory.
constexpr size_t kFlushAt = 1 << 16;
constexpr const char* kHomeSite = "https://www.vivoredevo.com";

const XmlSheetPage& PageOf(const std::vector<XmlSheetPage>& pages, int index) {
  static const XmlSheetPage kNone;
  // An index outside `pages` yields a shared default page with an empty name, which StartSheet
  // names UnnamedPage_ plus the index.
  return index >= 0 && index < static_cast<int>(pages.size()) ? pages[index] : kNone;
}

std::string Fixed2(double value) { return FixedText(value, 2); }

// The memo as one cell text: its lines joined by line feeds, carriage returns left out.
std::string CellText(const std::vector<std::string>& memo) {
  std::string text;
  for (size_t i = 0; i < memo.size(); ++i) {
    if (i > 0) text += '\n';
    for (char c : memo[i])
      if (c != '\r') text += c;
  }
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

class WorkbookWriter {
 public:
  WorkbookWriter(TfrxIEMatrix& m, const std::vector<XmlSheetPage>& pages, const XmlWorkbookOptions& o,
                 std::ostream& out)
      : m_(m), pages_(pages), o_(o), out_(out) {}

  void Write() {
    WriteHead();
    const GridPageRows rows = SplitRowsByPage(m_);
    int page = 0;
    StartSheet(page);
    for (int y = 0; y + 1 < m_.Height(); ++y) {
      // With row breaks, the empty rows above a page's first object are left out: the printed
      // page has its margin, and with them a full report page would not fit a printed one.
      if (o_.page_breaks && rows.leading_gap[y]) continue;
      // Gap rows are skipped before this point, so a page change is seen at the new page's first
      // written row, and sheet_rows_ counts only written rows.
      const bool new_page = rows.page[y] != page;
      page = rows.page[y];
      // A new worksheet takes the place of a row break: a break is recorded only when the page
      // changes inside the same sheet and that sheet already has rows.
      if (SheetEndsBefore(page, new_page)) {
        EndSheet();
        StartSheet(page);
      } else if (new_page && o_.page_breaks && sheet_rows_ > 0) {
        breaks_.push_back(sheet_rows_);
      }
      WriteRow(y);
      ++sheet_rows_;
      Flush(false);
    }
    EndSheet();
    xml_.End();  // Workbook
    xml_.Raw("\r\n");
    Flush(true);
  }

 private:
  bool SheetEndsBefore(int page, bool new_page) const {
    switch (o_.split) {
      case TfrxSplitToSheet::ssNotSplit: return false;
      // With rows_count 3, the fourth written row opens a new sheet; a rows_count of 0 or less
      // never splits.
      case TfrxSplitToSheet::ssRowsCount: return o_.rows_count > 0 && sheet_rows_ >= o_.rows_count;
      // Consecutive pages with the same name stay on one sheet; only a change of name at a page
      // boundary starts another.
      case TfrxSplitToSheet::ssRPages: return new_page && PageOf(pages_, page).name != sheet_page_name_;
      case TfrxSplitToSheet::ssPrintOnPrev: {
        const XmlSheetPage& p = PageOf(pages_, page);
        // As with ssRPages, except that a page marked print_on_previous stays on the current sheet
        // even under a new name.
        return new_page && p.name != sheet_page_name_ && !p.print_on_previous;
      }
    }
    return false;
  }

  void WriteHead() {
    xml_.Declaration();
    xml_.Raw("<?mso-application progid=\"Excel.Sheet\"?>\r\n");
    // Processing instructions hold no references; the attribute escaping keeps "?>" out.
    xml_.Raw("<?fr-application created=\"").Raw(XmlAttribute(o_.creator)).Raw("\"?>\r\n");
    xml_.Raw("<?fr-application homesite=\"").Raw(kHomeSite).Raw("\"?>\r\n");
    xml_.Start("Workbook")
        .Attr("xmlns", "urn:schemas-microsoft-com:office:spreadsheet")
        .Attr("xmlns:o", "urn:schemas-microsoft-com:office:office")
        .Attr("xmlns:x", "urn:schemas-microsoft-com:office:excel")
        .Attr("xmlns:ss", "urn:schemas-microsoft-com:office:spreadsheet")
        .Attr("xmlns:html", "http://www.w3.org/TR/REC-html40");
    xml_.Raw("\r\n").Start("DocumentProperties").Attr("xmlns", "urn:schemas-microsoft-com:office:office");
    xml_.Element("Title", o_.title).Element("Author", o_.author).End();
    xml_.Raw("\r\n").Start("ExcelWorkbook").Attr("xmlns", "urn:schemas-microsoft-com:office:excel");
    xml_.Element("ProtectStructure", "False").Element("ProtectWindows", "False").End();
    // Without styles no <Styles> element is written, and WriteCell also leaves out ss:StyleID, so
    // no cell refers to a style that is absent.
    if (o_.styles) {
      xml_.Raw("\r\n");
      WriteXmlStyles(xml_, m_);
    }
  }

  void StartSheet(int page) {
    const XmlSheetPage& p = PageOf(pages_, page);
    sheet_page_ = page;
    sheet_page_name_ = p.name;
    sheet_rows_ = 0;
    breaks_.clear();
    // A page without a name asks for UnnamedPage_ plus its index, e.g. UnnamedPage_2; names_.Take
    // returns the name the sheet actually gets.
    const std::string wanted = p.name.empty() ? Name("UnnamedPage_", page) : p.name;
    xml_.Raw("\r\n").Start("Worksheet").Attr("ss:Name", names_.Take(wanted));
    xml_.Raw("\r\n").Start("Table");
    xml_.Attr("ss:ExpandedColumnCount", m_.Width()).Attr("ss:ExpandedRowCount", m_.Height());
    xml_.Attr("x:FullColumns", "1").Attr("x:FullRows", "1");
    for (int x = 0; x + 1 < m_.Width(); ++x) {
      xml_.Raw("\r\n").Start("Column").Attr("ss:AutoFitWidth", "0");
      xml_.Attr("ss:Width", Fixed2((m_.GetCellXPos(x + 1) - m_.GetCellXPos(x)) / kColumnUnits)).End();
    }
  }

  void EndSheet() {
    // Page setup comes from the page the sheet was started with, even when later pages with other
    // margins were appended to it.
    const XmlSheetPage& p = PageOf(pages_, sheet_page_);
    xml_.Raw("\r\n").End();  // Table
    xml_.Raw("\r\n").Start("WorksheetOptions").Attr("xmlns", "urn:schemas-microsoft-com:office:excel");
    xml_.Start("PageSetup");
    if (p.orientation == TfrxPrinterOrientation::poLandscape) xml_.Start("Layout").Attr("x:Orientation", "Landscape").End();
    xml_.Start("PageMargins")
        .Attr("x:Bottom", Fixed2(p.bottom_mm / kMarginMm))
        .Attr("x:Left", Fixed2(p.left_mm / kMarginMm))
        .Attr("x:Right", Fixed2(p.right_mm / kMarginMm))
        .Attr("x:Top", Fixed2(p.top_mm / kMarginMm))
        .End();
    xml_.End();  // PageSetup
    if (const int paper = XmlPaperSizeIndex(p.paper_width_mm, p.paper_height_mm); paper > 0) {
      xml_.Start("Print").Start("ValidPrinterInfo").End();
      xml_.Element("PaperSizeIndex", std::to_string(paper)).End();
    }
    xml_.End();  // WorksheetOptions
    if (o_.page_breaks && !breaks_.empty()) {
      xml_.Raw("\r\n").Start("PageBreaks").Attr("xmlns", "urn:schemas-microsoft-com:office:excel").Start("RowBreaks");
      for (int row : breaks_) xml_.Start("RowBreak").Element("Row", std::to_string(row)).End();
      xml_.End().End();
    }
    xml_.Raw("\r\n").End();  // Worksheet
  }

  void WriteRow(int y) {
    xml_.Raw("\r\n").Start("Row");
    xml_.Attr("ss:Height", Fixed2((m_.GetCellYPos(y + 1) - m_.GetCellYPos(y)) / kRowUnits));
    for (int x = 0; x + 1 < m_.Width(); ++x) WriteCell(x, y);
    xml_.End();
  }

  void WriteCell(int x, int y) {
    const int id = m_.GetCell(x, y);
    if (id < 0) {
      xml_.Start("Cell").Attr("ss:Index", x + 1).End();
      return;
    }
    TfrxIEMObject& obj = *m_.GetObjectById(id);
    if (obj.Counter != 0) return;  // covered by a merged cell written before
    obj.Counter = 1;
    int ox = x, oy = y, dx = 1, dy = 1;
    m_.GetObjectPos(id, ox, oy, dx, dy);
    // across and down count from the current cell to the object's far edge. An object starting at
    // column 2 and 3 wide, reached at x = 2, gives across 3 and ss:MergeAcross 2.
    const int across = ox + dx - x, down = oy + dy - y;
    // Cells covered by a merge are skipped entirely; ss:Index on the next written cell puts it
    // back in its column.
    xml_.Start("Cell").Attr("ss:Index", x + 1);
    if (across >= 2) xml_.Attr("ss:MergeAcross", across - 1);
    if (down >= 2) xml_.Attr("ss:MergeDown", down - 1);
    if (o_.styles) xml_.Attr("ss:StyleID", Name("s", obj.StyleIndex));
    // A picture, like an empty text, is a cell with its look and no data.
    const std::string text = obj.IsText ? CellText(obj.Memo) : std::string();
    std::optional<double> number;
    if (obj.Style && obj.Style->DisplayFormat.Kind == TfrxFormatKind::fkNumeric)
      number = CellNumber(text, obj.Style->DisplayFormat, o_.locale);
    // A cell with empty text and no number gets no Data element, only its index, merges and style.
    if (number) {
      std::string value;
      AppendShortest(value, *number);
      xml_.Start("Data").Attr("ss:Type", "Number").Text(value).End();
    } else if (!text.empty()) {
      xml_.Start("Data").Attr("ss:Type", "String").Text(text).End();
    }
    xml_.End();
  }

  void Flush(bool all) {
    if (!all && buffer_.size() < kFlushAt) return;
    out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    // The stream's state is checked after each chunk, so a failed write surfaces as
    // std::ios_base::failure.
    if (!out_) throw std::ios_base::failure("cannot write the workbook");
    buffer_.clear();
  }

  TfrxIEMatrix& m_;
  const std::vector<XmlSheetPage>& pages_;
  const XmlWorkbookOptions& o_;
  std::ostream& out_;
  std::string buffer_;
  XmlWriter xml_{buffer_};
  SheetNames names_;
  int sheet_page_ = 0;
  std::string sheet_page_name_;
  int sheet_rows_ = 0;
  std::vector<int> breaks_;  // rows of the sheet before which a new page starts
};

}  // namespace

void WriteXmlWorkbook(TfrxIEMatrix& matrix, const std::vector<XmlSheetPage>& pages, const XmlWorkbookOptions& options,
                      std::ostream& out) {
  WorkbookWriter(matrix, pages, options, out).Write();
}

int XmlPaperSizeIndex(double width_mm, double height_mm) {
  static const struct {
    int index;
    double width, height;
  } kPapers[] = {{1, 215.9, 279.4}, {5, 215.9, 355.6}, {7, 184.15, 266.7}, {8, 297, 420},
                 {9, 210, 297},     {11, 148, 210},    {13, 182, 257},     {3, 279.4, 431.8}};
  for (const auto& p : kPapers) {
    // Either orientation matches within 0.5 mm: 297 × 210 matches the 210 × 297 entry and gives 9.
    // The first matching entry in table order wins.
    const auto near = [](double a, double b) { return std::fabs(a - b) < 0.5; };
    if ((near(width_mm, p.width) && near(height_mm, p.height)) || (near(width_mm, p.height) && near(height_mm, p.width)))
      return p.index;
  }
  return 0;
}

}  // namespace rs::engine
