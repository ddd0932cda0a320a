/*
 * Builds content.xml for an OpenDocument package from a prepared export grid, in two passes that
 * must run in order. Plan splits the grid rows into tables, picks row styles, stores each distinct
 * picture through the caller's store and collects the span styles that tagged texts need. Write
 * then emits the automatic styles and the tables row by row, handing the text to the sink in
 * pieces. Write uses each grid object's Counter to tell a cell's first position from the positions
 * it covers, so it expects every Counter to start at zero.
 */
#include "exports/odf/odf_content.h"

#include <algorithm>
#include <optional>
#include <set>

#include "exports/matrix/cell_color.h"
#include "exports/matrix/cell_number.h"
#include "exports/matrix/ie_matrix.h"
#include "exports/matrix/page_rows.h"
#include "exports/odf/odf_cell_styles.h"
#include "exports/odf/odf_namespaces.h"
#include "exports/odf/odf_page_layouts.h"
#include "exports/odf/odf_text.h"
#include "platform/text/ascii_case.h"
#include "platform/text/number_text.h"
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

constexpr double kCellUnitsPerCm = 38.5;
constexpr size_t kFlushAt = 1 << 16;
constexpr double kFrameInset = 0.5;  // report units

// Converts report units to centimetres with three decimals; for example, 77 units become "2.000".
std::string Cm3(double units) { return FixedText(units / kCellUnitsPerCm, 3); }

// Joins the memo lines with '\n' and no trailing break, so {"a","b"} becomes "a\nb" and an empty
// memo becomes "".
std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += '\n';
    text += lines[i];
  }
  return text;
}

// Always returns at least one line and drops every '\r', so "a\r\nb" gives {"a","b"} and "" gives
// {""}.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines(1);
  for (char c : text) {
    if (c == '\n') lines.emplace_back();
    else if (c != '\r') lines.back() += c;
  }
  return lines;
}

bool Blank(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

// Cuts spaces, tabs and line breaks from both ends, so "  12 \n" becomes "12"; a blank text
// becomes "".
std::string Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1));
}

// Links a reader may follow: anchors inside the report ("#", "@") have no target in the document,
// and script links are never written.
bool FollowableUrl(const std::string& url) {
  if (url.empty() || url[0] == '#' || url[0] == '@') return false;
  // Without a colon, substr takes the whole URL, but the check below then accepts it anyway, so
  // "page.html" is followable; "JavaScript:x" lowers to "javascript" and is refused.
  const std::string scheme = LowerAscii(std::string_view(url).substr(0, url.find(':')));
  return url.find(':') == std::string::npos || (scheme != "javascript" && scheme != "vbscript");
}

// Joins the colour digits, one letter or '-' for each of the four flags, and the script number, so
// equal looks get equal keys and share one span style.
std::string LookKey(const HtmlStyle& s) {
  std::string key;
  AppendInt(key, s.color);
  key += s.bold ? 'b' : '-';
  key += s.italic ? 'i' : '-';
  key += s.underline ? 'u' : '-';
  key += s.strikeout ? 's' : '-';
  AppendInt(key, static_cast<int>(s.script));
  return key;
}

// The picture a cell shows is found again by its place in the grid's picture cache; a picture
// that never went there (none does, today) is known by its object instead.
int PictureKey(const TfrxIEMObject& obj, int id) { return obj.ImageIndex >= 0 ? obj.ImageIndex : -2 - id; }

}  // namespace

OdfContent::OdfContent(TfrxIEMatrix& matrix, const OdfPageLayouts& layouts, const OdfContentOptions& options)
    : m_(matrix), layouts_(layouts), o_(options) {}

OdfContent::~OdfContent() = default;

// ---- planning ----

void OdfContent::PlanTables() {
  // A page's rows are consecutive in the stacked grid, so runs of equal page numbers make the
  // per-page tables; for example, row pages {0,0,1,1,1} give tables [0,2) for page 0 and [2,5) for
  // page 1.
  const GridPageRows rows = SplitRowsByPage(m_);
  const int count = static_cast<int>(rows.page.size());
  tables_.clear();
  // Text documents break pages between tables only: their readers ignore breaks on table rows.
  const bool per_page = !o_.single_sheet || (o_.kind == OdfKind::kText && o_.page_breaks);
  // When per_page is false, single_sheet is always true, so the one table takes the page chosen in
  // single_page.
  if (!per_page) {
    tables_.push_back({0, count, o_.single_sheet ? o_.single_page : 0});
  } else {
    for (int y = 0; y < count; ++y) {
      if (tables_.empty() || rows.page[y] != tables_.back().page) tables_.push_back({y, y, rows.page[y]});
      tables_.back().end_row = y + 1;
    }
    // With no rows at all, one empty table is kept so the document still has a table.
    if (tables_.empty()) tables_.push_back({0, 0, 0});
  }
  for (Table& t : tables_) {
    while (t.first_row < t.end_row && !GridRowHasObject(m_, t.first_row)) ++t.first_row;
    while (t.end_row > t.first_row && !GridRowHasObject(m_, t.end_row - 1)) --t.end_row;
  }
  // One table of several pages that begin printed pages: the empty rows above each page's first
  // object go, as they do at the top of a table of its own.
  skip_.assign(count, false);
  // Only in the single table with page breaks are rows left out; per-page tables get the same
  // effect from the trimming above.
  if (!per_page && o_.page_breaks)
    for (int y = 0; y < count; ++y) skip_[y] = rows.leading_gap[y];
  row_page_ = rows.page;
}

void OdfContent::PlanRows() {
  // Skipped rows keep an empty style name; only written rows get one.
  row_style_.assign(skip_.size(), std::string());
  row_styles_.clear();
  for (const Table& t : tables_) {
    int previous = -1;  // the row written before in this table
    for (int y = t.first_row; y < t.end_row; ++y) {
      if (skip_[y]) continue;
      // A row on another page than the row before begins a printed page (never a table's first).
      const bool page_break = o_.page_breaks && previous >= 0 && row_page_[y] != row_page_[previous];
      previous = y;
      const double height = m_.GetCellYPos(y + 1) - m_.GetCellYPos(y);
      // Rows of equal height share a style, and a page-breaking row gets its own variant; for
      // example, a 38.5-unit row is "ro1.000", and "ro1.000b" when it begins a page.
      std::string name = std::string("ro").append(Cm3(height)).append(page_break ? "b" : "");
      row_styles_.emplace(name, RowStyle{height / kCellUnitsPerCm, page_break});
      row_style_[y] = std::move(name);
    }
  }
}

// Without a style the look stays default-constructed; otherwise the four font flags and the font
// colour come from the style's font.
HtmlStyle OdfContent::BaseLook(const TfrxIEMObject& obj) {
  HtmlStyle look;
  if (!obj.Style) return look;
  const TfrxFont& f = obj.Style->Font;
  look.bold = f.Style & fsBold;
  look.italic = f.Style & fsItalic;
  look.underline = f.Style & fsUnderline;
  look.strikeout = f.Style & fsStrikeOut;
  look.color = f.Color;
  look.has_color = true;
  return look;
}

// Names are given in order of first meeting: "ss-1", "ss-2" and so on. Once planning is done, no
// new style is added because the automatic styles are already written, and an unknown look then
// gets nullptr, which the caller writes without a span.
const OdfContent::SpanStyle* OdfContent::SpanStyleOf(const HtmlStyle& look) {
  const std::string key = LookKey(look);
  auto it = span_styles_.find(key);
  if (it == span_styles_.end()) {
    if (planned_) return nullptr;  // every look was met while planning
    it = span_styles_.emplace(key, SpanStyle{Name("ss-", span_styles_.size() + 1), look}).first;
  }
  return &it->second;
}

// Runs that look like the text's own font need no span, so only the differing looks are recorded.
void OdfContent::PlanObject(TfrxIEMObject& obj, int id, const OdfPictureStore& store) {
  if (obj.IsText) {
    if (!obj.HTMLTags) return;
    const HtmlStyle base = BaseLook(obj);
    for (const HtmlRun& run : ExpandHtmlTags(JoinLines(obj.Memo), base))
      if (!(run.style == base)) SpanStyleOf(run.style);
    return;
  }
  // Equal pictures share their place in the grid's cache: each is stored once.
  const int key = PictureKey(obj, id);
  if (pictures_.contains(key) || !obj.HasPicture()) return;
  const Image* picture = obj.GetImage();
  if (!picture || picture->Empty()) return;
  // The store is called once per key, and the path it returns is what every frame showing that
  // picture links to.
  pictures_[key] = Picture{store(*picture), picture->width, picture->height};
}

void OdfContent::Plan(const OdfPictureStore& store) {
  PlanTables();
  PlanRows();
  // An object covering several positions is planned only once, at its first position in row-major
  // order.
  std::vector<bool> seen(m_.GetObjectsCount(), false);
  for (const Table& t : tables_) {
    for (int y = t.first_row; y < t.end_row; ++y) {
      if (skip_[y]) continue;
      // The last grid column is never a cell, only the right edge of the one before it, so x stops
      // at Width() - 2.
      for (int x = 0; x + 1 < m_.Width(); ++x) {
        const int id = m_.GetCell(x, y);
        if (id < 0 || seen[id]) continue;
        seen[id] = true;
        PlanObject(*m_.GetObjectById(id), id, store);
      }
    }
  }
  // From here on, SpanStyleOf only looks up styles, because Write emits the span styles before the
  // body uses them.
  planned_ = true;
}

// ---- writing ----

void OdfContent::Write(const std::function<void(std::string_view)>& sink) {
  std::string buffer;
  XmlWriter xml(buffer);
  // A piece goes out only once it reaches kFlushAt (65536 bytes), so each piece is at least that
  // large except the last one.
  const auto flush = [&](bool all) {
    if (!all && buffer.size() < kFlushAt) return;
    sink(buffer);
    buffer.clear();
  };
  xml.Declaration();
  xml.Start("office:document-content");
  DeclareOdfNamespaces(xml);
  xml.Attr("office:version", kOdfVersion);
  xml.Start("office:scripts").End();
  WriteOdfFontFaces(xml, m_);
  WriteAutomaticStyles(xml);
  flush(false);
  xml.Start("office:body");
  if (o_.kind == OdfKind::kText) xml.Start("office:text").Attr("text:use-soft-page-breaks", "true");
  else xml.Start("office:spreadsheet");
  for (size_t i = 0; i < tables_.size(); ++i) {
    const Table& t = tables_[i];
    xml.Start("table:table").Attr("table:name", o_.page_word + Name(" ", t.page + 1));
    // The table style is named after the layout of the table's page; for example, "PageDef0ta1"
    // for layout 0.
    xml.Attr("table:style-name", Name("PageDef", layouts_.LayoutOf(t.page)) + "ta1");
    for (int x = 0; x + 1 < m_.Width(); ++x)
      xml.Start("table:table-column").Attr("table:style-name", std::string("co").append(Cm3(m_.GetCellXPos(x + 1) - m_.GetCellXPos(x)))).End();
    // A grid with fewer than two edges has no real column, so one plain column keeps the table
    // valid.
    if (m_.Width() < 2) xml.Start("table:table-column").End();
    for (int y = t.first_row; y < t.end_row; ++y) {
      if (skip_[y]) continue;
      WriteRow(xml, y, t);
      flush(false);
    }
    if (t.first_row == t.end_row) {
      // A table has at least one row, with a cell for every column.
      xml.Start("table:table-row").Start("table:table-cell");
      // Width() - 1 is the column count, so a single repeated cell fills the empty row.
      if (m_.Width() > 2) xml.Attr("table:number-columns-repeated", m_.Width() - 1);
      xml.End().End();
    }
    xml.End();  // table:table
    // Spreadsheets start every table on a sheet of its own; a text document needs the break.
    if (o_.kind == OdfKind::kText && o_.page_breaks && i + 1 < tables_.size())
      xml.Start("text:p").Attr("text:style-name", "pagebreak").End();
  }
  // Closes the body, the text or spreadsheet element and the document element that are still open.
  xml.EndAll();
  buffer += '\n';
  flush(true);
}

void OdfContent::WriteAutomaticStyles(XmlWriter& xml) {
  xml.Start("office:automatic-styles");
  // The paragraph style "pagebreak" is what the break paragraphs between text-document tables
  // refer to.
  xml.Start("style:style").Attr("style:name", "pagebreak").Attr("style:family", "paragraph");
  xml.Attr("style:parent-style-name", "Standard");
  xml.Start("style:paragraph-properties").Attr("fo:break-after", "page").End().End();

  // The width runs from the first edge to the last column's left edge, Width() - 1.
  const std::string table_width =
      Cm3(m_.Width() > 0 ? m_.GetCellXPos(m_.Width() - 1) - m_.GetCellXPos(0) : 0) + "cm";
  // One table style is written per layout, and at least one, matching the "PageDef<i>ta1" names
  // the tables use.
  for (size_t i = 0; i < std::max<size_t>(1, layouts_.Layouts().size()); ++i) {
    const std::string name = Name("PageDef", i) + "ta1";
    xml.Start("style:style").Attr("style:name", name).Attr("style:display-name", name).Attr("style:family", "table");
    xml.Attr("style:master-page-name", Name("PageDef", i));
    xml.Start("style:table-properties").Attr("table:display", "true").Attr("style:width", table_width);
    xml.Attr("table:align", "left").Attr("style:writing-mode", "lr-tb").End().End();
  }

  // The set writes one column style per distinct rounded width, and the body names columns the
  // same way, "co" plus that width.
  std::set<std::string> widths;
  for (int x = 0; x + 1 < m_.Width(); ++x) widths.insert(Cm3(m_.GetCellXPos(x + 1) - m_.GetCellXPos(x)));
  for (const std::string& w : widths) {
    xml.Start("style:style").Attr("style:name", std::string("co").append(w)).Attr("style:family", "table-column");
    xml.Start("style:table-column-properties").Attr("fo:break-before", "auto").Attr("style:column-width", w + "cm");
    xml.End().End();
  }

  // "ceb" is the plain cell style of every covered cell in WriteRow.
  xml.Start("style:style").Attr("style:name", "ceb").Attr("style:family", "table-cell").End();
  WriteOdfGridStyles(xml, m_, o_.kind == OdfKind::kText);

  xml.Start("style:style").Attr("style:name", "gr1").Attr("style:family", "graphic");
  xml.Start("style:graphic-properties")
      .Attr("draw:stroke", "none")
      .Attr("draw:fill", "none")
      .Attr("draw:textarea-horizontal-align", "left")
      .Attr("draw:textarea-vertical-align", "top")
      .Attr("draw:color-mode", "standard")
      .Attr("draw:luminance", "0%")
      .Attr("draw:contrast", "0%")
      .Attr("draw:gamma", "100%")
      .Attr("draw:red", "0%")
      .Attr("draw:green", "0%")
      .Attr("draw:blue", "0%")
      .Attr("fo:clip", "rect(0cm, 0cm, 0cm, 0cm)")
      .Attr("draw:image-opacity", "100%")
      .Attr("style:mirror", "none")
      .End()
      .End();

  // The map yields row styles sorted by name, each written once however many rows use it.
  for (const auto& [name, row] : row_styles_) {
    xml.Start("style:style").Attr("style:name", name).Attr("style:family", "table-row");
    xml.Start("style:table-row-properties").Attr("fo:break-before", row.page_break ? "page" : "auto");
    xml.Attr("style:row-height", FixedText(row.height_cm, 3) + "cm").Attr("style:use-optimal-row-height", "false");
    xml.End().End();
  }

  for (const auto& [key, span] : span_styles_) {
    const HtmlStyle& s = span.look;
    xml.Start("style:style").Attr("style:name", span.name).Attr("style:family", "text");
    xml.Start("style:text-properties").Attr("fo:color", CellColor(s.color, "#000000"));
    if (s.italic) xml.Attr("fo:font-style", "italic").Attr("style:font-style-asian", "italic").Attr("style:font-style-complex", "italic");
    if (s.bold) xml.Attr("fo:font-weight", "bold").Attr("style:font-weight-asian", "bold").Attr("style:font-weight-complex", "bold");
    if (s.underline) {
      xml.Attr("style:text-underline-style", "solid").Attr("style:text-underline-width", "auto");
      xml.Attr("style:text-underline-color", "font-color");
    }
    if (s.strikeout) xml.Attr("style:text-line-through-style", "solid");
    // Superscript and subscript are raised or lowered text at 58% size.
    if (s.script == HtmlScript::kSubscript) xml.Attr("style:text-position", "sub 58%");
    if (s.script == HtmlScript::kSuperscript) xml.Attr("style:text-position", "super 58%");
    xml.End().End();
  }
  xml.End();  // automatic-styles
}

void OdfContent::WriteRow(XmlWriter& xml, int y, const Table& table) {
  xml.Start("table:table-row").Attr("table:style-name", row_style_[y]);
  for (int x = 0; x + 1 < m_.Width();) {
    const int id = m_.GetCell(x, y);
    if (id < 0) {
      xml.Start("table:table-cell").End();
      ++x;
      continue;
    }
    TfrxIEMObject& obj = *m_.GetObjectById(id);
    // A Counter of zero means this is the object's first position, at its top-left cell in this
    // table; marking it keeps later positions from writing the cell again.
    if (obj.Counter == 0) {
      obj.Counter = 1;
      WriteCell(xml, obj, id, x, y, table);
      ++x;
      continue;
    }
    // Positions of cells written before (spanning into here) are covered, one run at a time.
    int run = 0;
    for (; x + 1 < m_.Width(); ++x, ++run) {
      const int covering = m_.GetCell(x, y);
      if (covering < 0 || m_.GetObjectById(covering)->Counter == 0) break;
    }
    xml.Start("table:covered-table-cell").Attr("table:style-name", "ceb");
    if (run > 1) xml.Attr("table:number-columns-repeated", run);
    xml.End();
  }
  // This is the same lone cell that the single plain column gets in Write.
  if (m_.Width() < 2) xml.Start("table:table-cell").End();
  xml.End();
}

void OdfContent::WriteCell(XmlWriter& xml, TfrxIEMObject& obj, int id, int x, int y, const Table& table) {
  int ox = x, oy = y, dx = 1, dy = 1;
  m_.GetObjectPos(id, ox, oy, dx, dy);
  // The span is cut at the last real column and at the table's end row, so a cell that reaches
  // past the table never spans rows outside it; for example, ox=2, dx=3 and Width()=6 give
  // across=3.
  const int across = std::min(ox + dx, m_.Width() - 1) - x;
  const int down = std::min(oy + dy, table.end_row) - y;
  xml.Start("table:table-cell").Attr("table:style-name", Name("ce", obj.StyleIndex));
  if (across > 1) xml.Attr("table:number-columns-spanned", across);
  if (down > 1) xml.Attr("table:number-rows-spanned", down);
  if (!obj.IsText) {
    // The frame gets the size of all the cells spanned, not just the first one.
    WritePicture(xml, obj, id, m_.GetCellXPos(x + across) - m_.GetCellXPos(x), m_.GetCellYPos(y + down) - m_.GetCellYPos(y));
  } else {
    WriteText(xml, obj);
  }
  xml.End();
}

void OdfContent::WritePicture(XmlWriter& xml, TfrxIEMObject& obj, int id, double cell_width, double cell_height) {
  const auto it = pictures_.find(PictureKey(obj, id));
  // A picture that planning did not store, because it was empty or missing, leaves its cell empty.
  if (it == pictures_.end()) return;
  const Picture& p = it->second;
  // The frame stays inside its cells, a little short of their edges: a reader that rounds the
  // column widths must not see it reach into the next column (and print a page for that).
  const double width = std::max(0.0, std::min<double>(p.width, cell_width) - kFrameInset);
  const double height = std::max(0.0, std::min<double>(p.height, cell_height) - kFrameInset);
  const bool text = o_.kind == OdfKind::kText;
  // In text documents the frame sits in the cell's paragraph, anchored as a character; in
  // spreadsheets it sits directly in the cell at its top-left corner.
  if (text) WriteParagraphStart(xml, obj);
  // frames_ numbers frames across the whole document (Picture0, Picture1 and so on), so each name
  // differs.
  xml.Start("draw:frame").Attr("draw:z-index", "0").Attr("draw:name", Name("Picture", frames_++));
  xml.Attr("draw:style-name", "gr1");
  if (text) xml.Attr("text:anchor-type", "as-char");
  xml.Attr("svg:width", Cm3(width) + "cm").Attr("svg:height", Cm3(height) + "cm");
  if (!text) xml.Attr("svg:x", "0cm").Attr("svg:y", "0cm");
  xml.Start("draw:image").Attr("xlink:href", p.path).Attr("xlink:type", "simple").Attr("xlink:show", "embed");
  xml.Attr("xlink:actuate", "onLoad").End();
  xml.End();  // draw:frame
  if (text) xml.End();
}

void OdfContent::WriteParagraphStart(XmlWriter& xml, const TfrxIEMObject& obj) {
  xml.Start("text:p");
  // Paragraph styles "p<i>" exist only in text documents; spreadsheet cells carry their look in
  // the cell style.
  if (o_.kind == OdfKind::kText) xml.Attr("text:style-name", Name("p", obj.StyleIndex));
}

void OdfContent::WriteText(XmlWriter& xml, const TfrxIEMObject& obj) {
  const std::string whole = JoinLines(obj.Memo);
  const std::string plain = obj.HTMLTags ? StripHtmlTags(whole) : whole;
  std::vector<std::string> lines = SplitLines(plain);
  // A blank text writes no value type and no paragraph, so the cell keeps only its style.
  if (Blank(plain)) return;  // an empty cell with its look

  // A numeric text is a number when its one line reads back as one.
  if (obj.Style && obj.Style->DisplayFormat.Kind == TfrxFormatKind::fkNumeric) {
    std::vector<std::string> filled;
    for (const std::string& line : lines)
      if (!Blank(line)) filled.push_back(Trimmed(line));
    std::optional<double> number;
    // Blank lines are ignored, so "\n 12 \n" still counts as one line, "12"; two or more filled
    // lines always give a string cell.
    if (filled.size() == 1) number = CellNumber(filled[0], obj.Style->DisplayFormat, o_.locale);
    if (number) {
      std::string value;
      // The value attribute is the parsed number written back in its shortest text form, while the
      // paragraph shows the trimmed text the report displayed.
      AppendShortest(value, *number);
      xml.Attr("office:value-type", "float").Attr("office:value", value);
      WriteParagraphStart(xml, obj);
      WriteOdfText(xml, filled[0]);
      xml.End();
      return;
    }
  }

  xml.Attr("office:value-type", "string");
  const bool link = FollowableUrl(obj.URL);
  // Paragraphs of runs: a tagged text keeps its looks across line breaks.
  std::vector<std::vector<HtmlRun>> paragraphs(1);
  const HtmlStyle base = BaseLook(obj);
  // Each line break inside a run starts a new paragraph while the run's look carries on; empty
  // parts add no run, so a break still gives its own paragraph.
  if (obj.HTMLTags) {
    for (const HtmlRun& run : ExpandHtmlTags(whole, base)) {
      const std::vector<std::string> parts = SplitLines(run.text);
      for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) paragraphs.emplace_back();
        if (!parts[i].empty()) paragraphs.back().push_back(HtmlRun{parts[i], run.style});
      }
    }
  } else {
    paragraphs.clear();
    // A plain text gives one paragraph per line, blank lines included, each in the text's own
    // look.
    for (std::string& line : lines) paragraphs.push_back({HtmlRun{std::move(line), base}});
  }
  for (const std::vector<HtmlRun>& runs : paragraphs) {
    WriteParagraphStart(xml, obj);
    // The link wraps the whole of each paragraph, so a text of several lines repeats it once per
    // paragraph.
    if (link) xml.Start("text:a").Attr("xlink:type", "simple").Attr("xlink:href", obj.URL);
    for (const HtmlRun& run : runs) {
      // A run in the text's own look is written bare; other runs get the span style found while
      // planning.
      const SpanStyle* span = run.style == base ? nullptr : SpanStyleOf(run.style);
      if (span) xml.Start("text:span").Attr("text:style-name", span->name);
      WriteOdfText(xml, run.text);
      if (span) xml.End();
    }
    if (link) xml.End();
    xml.End();
  }
}

}  // namespace rs::engine
