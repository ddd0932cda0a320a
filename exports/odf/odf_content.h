// content.xml of an OpenDocument package, from a prepared export grid holding the report's pages
// stacked one below the other.
//
// The grid becomes one table for the whole report (single sheet; page boundaries become rows
// that begin a new page) or one table per report page (text documents put a page-break paragraph
// between them; spreadsheets have one sheet per page). Each grid column is a table column, each
// row a table row, each text object a cell spanning what it covers, covered positions covered
// cells. A text with a numeric display format that reads back as a number is a float cell with
// that value; every other text a string cell with one paragraph per line. Pictures are image
// frames in their cells.
//
// Two passes: Plan walks the grid once to store the pictures (each distinct picture once) and to
// collect the row and text styles the document needs; Write then writes the document front to
// back in pieces, so a large report never sits in memory as one text.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/expr/format_settings.h"
#include "engine/layout/html_tags.h"
#include "platform/image/image.h"

namespace rs {
class XmlWriter;
}

namespace rs::engine {

class OdfPageLayouts;
class TfrxIEMatrix;
struct TfrxIEMObject;

enum class OdfKind { kSpreadsheet, kText };

struct OdfContentOptions {
  OdfKind kind = OdfKind::kSpreadsheet;
  bool page_breaks = true;   // pages begin new printed pages
  bool single_sheet = true;  // one table for the whole report
  int single_page = 0;       // the stacked page whose layout the single table takes
  std::string page_word = "Page";  // tables are named "<word> <n>"
  FormatSettings locale;     // separators the report formatted its numbers with
};

// Stores a picture of the package and returns the path the document links it by.
using OdfPictureStore = std::function<std::string(const Image& picture)>;

class OdfContent {
 public:
  OdfContent(TfrxIEMatrix& matrix, const OdfPageLayouts& layouts, const OdfContentOptions& options);
  ~OdfContent();
  OdfContent(const OdfContent&) = delete;
  OdfContent& operator=(const OdfContent&) = delete;

  void Plan(const OdfPictureStore& store);
  // The document in pieces of about 64 KiB. Marks the grid objects' Counter.
  void Write(const std::function<void(std::string_view)>& sink);

 private:
  struct Table {
    int first_row, end_row;  // rows [first_row, end_row) of the grid
    int page;                // stacked page it stands for
  };
  struct RowStyle {
    double height_cm;
    bool page_break;
  };
  struct SpanStyle {
    std::string name;
    HtmlStyle look;  // with the colour resolved
  };
  struct Picture {
    std::string path;
    int width, height;
  };
  void PlanTables();
  void PlanRows();
  void PlanObject(TfrxIEMObject& obj, int id, const OdfPictureStore& store);
  static HtmlStyle BaseLook(const TfrxIEMObject& obj);
  const SpanStyle* SpanStyleOf(const HtmlStyle& look);

  void WriteAutomaticStyles(XmlWriter& xml);
  void WriteRow(XmlWriter& xml, int y, const Table& table);
  void WriteCell(XmlWriter& xml, TfrxIEMObject& obj, int id, int x, int y, const Table& table);
  void WritePicture(XmlWriter& xml, TfrxIEMObject& obj, int id, double cell_width, double cell_height);
  void WriteText(XmlWriter& xml, const TfrxIEMObject& obj);
  void WriteParagraphStart(XmlWriter& xml, const TfrxIEMObject& obj);

  TfrxIEMatrix& m_;
  const OdfPageLayouts& layouts_;
  OdfContentOptions o_;
  std::vector<Table> tables_;
  std::vector<bool> skip_;                  // per grid row: left out
  std::vector<int> row_page_;               // per grid row: its stacked page
  std::vector<std::string> row_style_;      // name per grid row
  std::map<std::string, RowStyle> row_styles_;
  std::map<std::string, SpanStyle> span_styles_;  // by look
  std::map<int, Picture> pictures_;                // by picture cache index
  int frames_ = 0;
  bool planned_ = false;
};

}  // namespace rs::engine
