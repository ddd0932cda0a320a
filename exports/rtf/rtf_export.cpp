#include "exports/rtf/rtf_export.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "engine/export/page_range.h"
#include "engine/model/band.h"
#include "engine/model/memo_view.h"
#include "engine/model/report.h"
#include "engine/model/views.h"
#include "engine/prepared/prepared_pages.h"
#include "engine/report_error.h"
#include "engine/rounding.h"
#include "exports/matrix/ie_matrix.h"
#include "exports/rtf/rtf_rich_text.h"
#include "exports/rtf/rtf_tables.h"
#include "exports/rtf/rtf_text.h"
#include "platform/file_names.h"
#include "platform/fonts/font_service.h"

namespace rs::engine {
namespace {

// Twips per unit of each kind of measure.
constexpr double kPageTwips = 15.02;    // paper width and height, per report unit
constexpr double kMarginTwips = 56.48;  // margins, per millimetre
constexpr double kCellTwips = 15.05;    // cell edges and indents, per report unit
constexpr int kTwipsPerPixel = 15;
// Row heights (and line spacing in them): a little less than the 15 twips of a unit, on every
// page. A page's rows fill its printable height, and a section break needs a paragraph mark of
// its own after them: at full height that mark falls onto a page of its own and every report
// page after the first turns into two.
constexpr double kRowFactor = 14.5;
constexpr size_t kFlushSize = 1 << 16;

int Round(double value) { return RoundHalfEven(value); }

std::string Word(const char* word, int value) { return word + std::to_string(value); }

// Objects that stay text or borders in the grid; everything else is a picture.
bool IsTextLike(const TfrxView& view) {
  if (dynamic_cast<const TfrxCustomMemoView*>(&view) || dynamic_cast<const TfrxRichView*>(&view) ||
      dynamic_cast<const TfrxLineView*>(&view))
    return true;
  auto* shape = dynamic_cast<const TfrxShapeView*>(&view);
  return shape && shape->Shape == TfrxShapeKind::skRectangle;
}

bool IsBlank(const std::vector<std::string>& lines) {
  for (const std::string& line : lines)
    for (char c : line)
      if (static_cast<unsigned char>(c) > ' ') return false;
  return true;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) text += "\r\n";
    text += lines[i];
  }
  return text;
}

// White, and the grid's "no fill", need no cell shading.
bool NoShading(uint32_t color) { return (color & 0x80000000u) == 0 && (color & 0xFFFFFF) == 0xFFFFFF; }

const char* HAlignWord(TfrxHAlign align) {
  switch (align) {
    case TfrxHAlign::haRight: return "\\qr";
    case TfrxHAlign::haCenter: return "\\qc";
    case TfrxHAlign::haBlock: return "\\qj";
    case TfrxHAlign::haLeft: break;
  }
  return "\\ql";
}

const char* VAlignWord(TfrxVAlign align) {
  switch (align) {
    case TfrxVAlign::vaBottom: return "\\clvertalb";
    case TfrxVAlign::vaCenter: return "\\clvertalc";
    case TfrxVAlign::vaTop: break;
  }
  return "\\clvertalt";
}

// The style a memo's HTML tags start from: its font's.
HtmlStyle TagBase(const TfrxFont& font) {
  HtmlStyle base;
  base.bold = font.Style & fsBold;
  base.italic = font.Style & fsItalic;
  base.underline = font.Style & fsUnderline;
  base.strikeout = font.Style & fsStrikeOut;
  base.color = font.Color;
  base.has_color = true;
  return base;
}

std::string FieldOpening(const std::string& url) {
  return "{\\field{\\*\\fldinst{HYPERLINK \"" + RtfEscapeUrl(url) + "\" }}{\\fldrslt{";
}
constexpr const char* kFieldClosing = "}}}";

// The creation time and whether it is to be written in UTC (a fixed time from the environment
// gives the same document everywhere).
std::tm DocumentTime(const std::optional<std::time_t>& fixed) {
  std::tm parts{};
  if (fixed) {
    localtime_r(&*fixed, &parts);
    return parts;
  }
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch && *epoch) {
    char* end = nullptr;
    const long long seconds = std::strtoll(epoch, &end, 10);
    if (end && *end == '\0') {
      const auto t = static_cast<std::time_t>(seconds);
      gmtime_r(&t, &parts);
      return parts;
    }
  }
  const std::time_t now = std::time(nullptr);
  localtime_r(&now, &parts);
  return parts;
}

std::string TwoDigits(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", value);
  return text;
}

}  // namespace

TfrxRTFExport::TfrxRTFExport() {
  DefaultExt = ".rtf";
  FilterDesc = "Rich Text file";
}

TfrxRTFExport::~TfrxRTFExport() = default;

bool TfrxRTFExport::Start() {
  if (FileName.empty() && !Stream) return false;
  current_page_ = 0;
  page_index_ = -1;
  last_page_index_ = -1;
  if (const TfrxPreparedPages* pages = Pages()) {
    const std::vector<size_t> range = ParsePageRange(PageNumbers, pages->Count());
    if (!range.empty()) last_page_index_ = static_cast<int>(range.back());
  }
  CreateMatrix();
  fonts_table_ = std::make_unique<RtfFontTable>();
  colors_table_ = std::make_unique<RtfColorTable>();
  return true;
}

void TfrxRTFExport::CreateMatrix() {
  const bool file_cache = UseFileCache || (Report && Report->EngineOptions.UseFileCache);
  matrix_ = std::make_unique<TfrxIEMatrix>(file_cache, Report ? Report->EngineOptions.TempDir : std::string());
  matrix_->SetFontService(fonts_ ? *fonts_ : FontService::Shared());
  matrix_->Inaccuracy = Wysiwyg ? 0.5 : 10;
  matrix_->RotatedAsImage = true;
  matrix_->RichText = true;
  matrix_->PlainRich = false;
  matrix_->AreaFill = true;
  matrix_->CropAreaFill = true;
  matrix_->DeleteHTMLTags = false;
  matrix_->BackgroundImage = false;
  matrix_->Background = false;
  matrix_->Printable = ExportNotPrintable;
  // PNG and JPEG are encoded from the grid's bitmap directly; only EMF keeps the drawing.
  matrix_->EMFPictures = PictureType == TfrxRTFPictureType::gpEMF;
}

void TfrxRTFExport::StartPage(const TfrxReportPage& page, int index) {
  if (!matrix_) return;
  ++current_page_;
  page_index_ = index;
  matrix_->SetPageHeader(nullptr);
  matrix_->SetPageFooter(nullptr);
  for (const auto& child : page.Children()) {
    if (dynamic_cast<const TfrxPageHeader*>(child.get())) matrix_->SetPageHeader(child.get());
    if (dynamic_cast<const TfrxPageFooter*>(child.get())) matrix_->SetPageFooter(child.get());
  }
}

void TfrxRTFExport::ExportObject(const TfrxView& view) {
  if (!matrix_ || !view.ExportVisible()) return;
  if (HeaderFooterMode == TfrxHeaderFooterMode::hfPrint) {
    // The document's own header and footer hold the first page's header and the last page's
    // footer; the other pages' copies are left out.
    const TfrxComponent* band = view.Parent();
    if (dynamic_cast<const TfrxPageHeader*>(band) && current_page_ != 1) return;
    if (dynamic_cast<const TfrxPageFooter*>(band) && page_index_ != last_page_index_) return;
  }
  if (IsTextLike(view) || ExportPictures) matrix_->AddObject(view);
}

void TfrxRTFExport::FinishPage(const TfrxReportPage& page, int index) {
  if (!matrix_) return;
  matrix_->AddPage(page.Orientation, page.Width, page.Height, page.LeftMargin, page.TopMargin, page.RightMargin,
                   page.BottomMargin, page.MirrorMargins, index);
}

void TfrxRTFExport::Finish() {
  if (!matrix_) return;
  std::string error;
  std::ostream* out = nullptr;
  try {
    matrix_->Prepare();
    PrePass();
    out = Stream ? Stream : OpenStream(FileName);
    WriteDocument(*out);
  } catch (const std::exception& e) {
    error = e.what();
  }
  if (out && !Stream) {
    try {
      FreeStream(out);
    } catch (const std::exception& e) {
      if (error.empty()) error = e.what();
    }
  }
  out_ = nullptr;
  buffer_.clear();
  matrix_.reset();
  fonts_table_.reset();
  colors_table_.reset();
  if (!error.empty()) HandleError(error);
}

// Every font and colour a cell refers to is listed before the tables are written; rich text is
// spliced here, since that adds the fonts and colours it uses.
void TfrxRTFExport::PrePass() {
  for (int id = 0; id < matrix_->GetObjectsCount(); ++id) {
    TfrxIEMObject& obj = *matrix_->GetObjectById(id);
    obj.Counter = -1;
    if (!obj.Style) continue;
    const TfrxIEMStyle& style = *obj.Style;
    for (uint32_t color : {style.Color, style.LeftLine.Color, style.RightLine.Color, style.TopLine.Color,
                           style.BottomLine.Color})
      colors_table_->Lookup(color);
    if (obj.IsRichText) {
      if (!IsBlank(obj.Memo)) obj.Memo = {RtfSpliceRichText(JoinLines(obj.Memo), *fonts_table_, *colors_table_)};
    } else if (obj.IsText) {
      colors_table_->Lookup(style.Font.Color);
      fonts_table_->Lookup(style.Font.Name, style.Charset);
      if (obj.HTMLTags)
        RtfTaggedText(JoinLines(obj.Memo), TagBase(style.Font), style.Color, false,
                      [this](uint32_t color) { return colors_table_->Lookup(color); });
    }
  }
  fonts_table_->Freeze();
  colors_table_->Freeze();
}

void TfrxRTFExport::WriteDocument(std::ostream& out) {
  out_ = &out;
  buffer_.clear();
  Put("{\\rtf1\\ansi");
  Put(fonts_table_->Text());
  Put(colors_table_->Text());
  Put(Head());
  page_ = 0;
  page_top_ = false;
  if (matrix_->GetPagesCount() > 0) Put(SectionWords(0));  // no pages (an empty range): no paper to give
  if (HeaderFooterMode == TfrxHeaderFooterMode::hfPrint) {
    WritePass(Pass::kHeader);
    WritePass(Pass::kFooter);
  }
  WritePass(Pass::kBody);
  Put("}");
  Flush();
}

// The document information: title (the report's name, else its file name), author and
// creation time.
std::string TfrxRTFExport::Head() const {
  std::string title;
  if (Report) title = !Report->ReportOptions.Name.empty() ? Report->ReportOptions.Name : FileStem(Report->FileName);
  if (title.empty()) title = FileStem(FileName);
  const std::tm t = DocumentTime(CreationTime);
  return "{\\info{\\title " + RtfEscape(title) + "}{\\author " + RtfEscape(Creator) + "}{\\creatim\\yr" +
         std::to_string(t.tm_year + 1900) + "\\mo" + TwoDigits(t.tm_mon + 1) + "\\dy" + TwoDigits(t.tm_mday) + "\\hr" +
         TwoDigits(t.tm_hour) + "\\min" + TwoDigits(t.tm_min) + "}}";
}

// Paper size, margins and orientation of a page, as the properties of its section.
std::string TfrxRTFExport::SectionWords(int page) const {
  std::string words = Word("\\pgwsxn", Round(matrix_->GetPageWidth(page) * kPageTwips)) +
                      Word("\\pghsxn", Round(matrix_->GetPageHeight(page) * kPageTwips)) +
                      Word("\\marglsxn", Round(matrix_->GetPageLMargin(page) * kMarginTwips)) +
                      Word("\\margrsxn", Round(matrix_->GetPageRMargin(page) * kMarginTwips)) +
                      Word("\\margtsxn", Round(matrix_->GetPageTMargin(page) * kMarginTwips)) +
                      Word("\\margbsxn", Round(matrix_->GetPageBMargin(page) * kMarginTwips));
  if (matrix_->GetPageOrientation(page) == TfrxPrinterOrientation::poLandscape) words += "\r\n\\lndscpsxn";
  return words;
}

void TfrxRTFExport::WritePass(Pass pass) {
  if (pass == Pass::kHeader) Put("{\\header ");
  if (pass == Pass::kFooter) Put("{\\footer ");
  const int pages = matrix_->GetPagesCount();
  for (int y = 0; y + 1 < matrix_->Height(); ++y) {
    if (pass == Pass::kBody) {
      const bool broke = ExportPageBreaks && PageBreakAt(y);
      // The rows between one page's last object and the next page's first are the gap between
      // the pages, and so are those after the last page's last object.
      const bool below_last = page_ + 1 >= pages && matrix_->GetCellYPos(y) >= matrix_->GetPageBreak(pages - 1);
      if ((broke || below_last) && ShowsNothing(y)) continue;
    }
    WriteRow(y, pass);
  }
  if (pass != Pass::kBody) Put("}");
}

// Starts the sections of the pages that begin at row y; true when one did.
bool TfrxRTFExport::PageBreakAt(int y) {
  const int pages = matrix_->GetPagesCount();
  const double top = matrix_->GetCellYPos(y);
  bool broke = false;
  // A page only breaks towards a page that follows: the last one needs no break after it.
  while (page_ + 1 < pages && top >= matrix_->GetPageBreak(page_)) {
    Put("\\pard\\sect");
    ++page_;
    Put(SectionWords(page_));
    broke = true;
    page_top_ = true;
  }
  if (!broke) return false;
  // An object that goes on below the break starts a new cell on the new page.
  for (int x = 1; x + 1 < matrix_->Width(); ++x)
    if (const int id = matrix_->GetCell(x, y); id >= 0) matrix_->GetObjectById(id)->Counter = -1;
  return true;
}

// True when no cell of row y shows anything: blank text without fill or borders.
bool TfrxRTFExport::ShowsNothing(int y) {
  for (int x = 1; x + 1 < matrix_->Width(); ++x) {
    const int id = matrix_->GetCell(x, y);
    if (id < 0) continue;
    const TfrxIEMObject& obj = *matrix_->GetObjectById(id);
    if (!InPass(obj, Pass::kBody)) continue;
    if (!obj.IsText || obj.IsRichText || !IsBlank(obj.Memo)) return false;
    if (obj.Style && (obj.Style->FrameTyp != 0 || !NoShading(obj.Style->Color))) return false;
  }
  return true;
}

bool TfrxRTFExport::InPass(const TfrxIEMObject& obj, Pass pass) const {
  switch (pass) {
    case Pass::kHeader: return obj.Header;
    case Pass::kFooter: return obj.Footer;
    case Pass::kBody: break;
  }
  return (!obj.Header && !obj.Footer) || HeaderFooterMode == TfrxHeaderFooterMode::hfText;
}

void TfrxRTFExport::WriteRow(int y, Pass pass) {
  const int height = Round((matrix_->GetCellYPos(y + 1) - matrix_->GetCellYPos(y)) * kRowFactor);
  // Cell edges are measured from the page's left margin.
  const int left_base = Round(matrix_->GetCellXPos(0)) + Round(matrix_->GetPageLMargin(page_) * kMarginTwips / kCellTwips);
  std::string cells, content;
  int first_x = -1;
  for (int x = 1; x + 1 < matrix_->Width(); ++x) {
    const int id = matrix_->GetCell(x, y);
    if (id < 0) continue;
    TfrxIEMObject& obj = *matrix_->GetObjectById(id);
    if (!InPass(obj, pass)) continue;
    int x0 = 0, y0 = 0, dx = 1, dy = 1;
    matrix_->GetObjectPos(id, x0, y0, dx, dy);
    // The cell ends where the object's run of grid cells in this row ends, so the edges of a
    // row always grow from left to right.
    int end = x + 1;
    while (end + 1 < matrix_->Width() && matrix_->GetCell(end, y) == id) ++end;
    const std::string edge = "\\cltxlrtb" + Word("\\cellx", Round((matrix_->GetCellXPos(end) - left_base) * kCellTwips));
    if (obj.Counter == -1) {
      if (dy > 1) cells += "\\clvmgf";
      if (obj.Style && !NoShading(obj.Style->Color)) cells += Word("\\clcbpat", colors_table_->Lookup(obj.Style->Color));
      if (obj.Style) cells += VAlignWord(obj.Style->VAlign);
      cells += CellBorders(obj) + edge;
      content += CellContent(obj);
    } else if (dy > 1 && obj.Counter != y + 1) {
      cells += "\\clvmrg" + CellBorders(obj) + edge;
      content += Word("{\\fs", std::min(height / 15, 20)) + "\\cell}";
    } else {
      continue;  // a further column of an object already written in this row
    }
    obj.Counter = y + 1;
    if (first_x < 0) first_x = x;
    x = end - 1;
  }
  if (content.empty()) return;
  std::string row = Word(AutoSize ? "\\trrh" : "\\trrh-", height) + "\\trgaph15";
  // A row whose first cell does not start at the margin (objects indented, or in the margin)
  // says where it starts; offsets below a pixel are the margin's rounding.
  const int indent = Round((matrix_->GetCellXPos(first_x) - left_base) * kCellTwips);
  if (std::abs(indent) >= kTwipsPerPixel) row += Word("\\trleft", indent);
  row += cells;
  // Readers that take a section break right before a table as continuous (LibreOffice) see the
  // new page from its first row's own page break.
  Put("\\trowd" + row + "\\pard\\intbl" + (page_top_ ? "\\pagebb" : ""));
  page_top_ = false;
  Put(content);
  Put("\\pard\\intbl{\\trowd" + row + "\\row}");
}

std::string TfrxRTFExport::CellBorders(const TfrxIEMObject& obj) {
  if (!obj.Style) return {};
  const TfrxIEMStyle& s = *obj.Style;
  struct Side {
    int bit;
    const char* word;
    const TfrxFrameLine& line;
  } sides[] = {{ftTop, "\\clbrdrt", s.TopLine}, {ftLeft, "\\clbrdrl", s.LeftLine}, {ftBottom, "\\clbrdrb", s.BottomLine},
               {ftRight, "\\clbrdrr", s.RightLine}};
  std::string out;
  for (const Side& side : sides) {
    if (!(s.FrameTyp & side.bit)) continue;
    out += side.word;
    out += Word("\\brdrs\\brdrw", Round(side.line.Width * 20)) + Word("\\brdrcf", colors_table_->Lookup(side.line.Color));
    if (side.line.Style == TfrxFrameStyle::fsDouble) out += "\\brdrdb";
    else if (side.line.Style != TfrxFrameStyle::fsSolid) out += "\\brdrdashsm";
  }
  return out;
}

std::string TfrxRTFExport::CellContent(TfrxIEMObject& obj) {
  if (obj.IsText) return TextContent(obj);
  const std::string picture = ExportPictures ? PictureContent(obj) : std::string();
  // A cell that was defined gets its end mark even without a picture, so the row keeps its cells.
  if (picture.empty()) return "{\\cell}";
  const bool link = !obj.URL.empty();
  return "{\\sb0\\li0\\sl0\\slmult0 " + (link ? FieldOpening(obj.URL) : std::string()) + picture +
         (link ? kFieldClosing : "") + "\\cell}\r\n";
}

std::string TfrxRTFExport::PictureContent(TfrxIEMObject& obj) {
  try {
    if (obj.IsMetaFile) {
      const std::string* emf = obj.GetMetafile();
      return emf ? RtfMetafilePicture(*emf) : std::string();
    }
    const Image* image = obj.GetImage();
    return image ? RtfBitmapPicture(*image, PictureType) : std::string();
  } catch (const std::exception&) {
    return {};  // a picture that cannot be encoded leaves its cell empty; the export goes on
  }
}

std::string TfrxRTFExport::TextContent(TfrxIEMObject& obj) {
  static const TfrxIEMStyle kPlainStyle;
  const TfrxIEMStyle& style = obj.Style ? *obj.Style : kPlainStyle;
  const bool rich = obj.IsRichText;
  const bool blank = IsBlank(obj.Memo);
  const bool link = !rich && !obj.URL.empty();
  const bool par_line_ends = style.ParagraphGap != 0 && obj.Memo.size() > 1;
  std::string words;
  std::string text;
  if (rich) {
    if (!blank) text = JoinLines(obj.Memo);
  } else {
    const TfrxFont& font = style.Font;
    words = Word("\\f", fonts_table_->Lookup(font.Name, style.Charset)) + Word("\\fs", Round(font.Size * 2));
    if (font.Style & fsItalic) words += "\\i";
    if (font.Style & fsBold) words += "\\b";
    if (font.Style & fsUnderline) words += "\\ul";
    if (font.Style & fsStrikeOut) words += "\\strike";
    words += Word("\\cf", colors_table_->Lookup(font.Color));
    if (obj.HTMLTags) {
      text = RtfTaggedText(JoinLines(obj.Memo), TagBase(font), style.Color, par_line_ends,
                           [this](uint32_t color) { return colors_table_->Lookup(color); });
    } else {
      text = RtfCellText(JoinLines(obj.Memo), par_line_ends);
    }
    if (!blank) {
      const int spacing = Round(style.CharSpacing * 15);
      const int before = style.GapY + style.LineSpacing - 1 > 0 ? Round(style.GapY * kRowFactor) : 0;
      words += Word("\\sb", before) + Word("\\li", Round(style.GapX / 2 * kCellTwips)) +
               Word("\\fi", Round(style.ParagraphGap * kCellTwips)) + Word("\\expnd", spacing / 5) +
               Word("\\expndtw", spacing) +
               Word("\\sl-", Round((font.Size * 96 / 72 + style.LineSpacing) * kRowFactor * 0.98)) + "\\slmult0";
      if (style.WordBreak) words += "\\hyphauto1\\hyphcaps1";
    }
    words += ' ';
  }
  // The hyperlink field holds the text only: the cell's end mark stays outside it.
  if (link) text = FieldOpening(obj.URL) + text + kFieldClosing;
  return std::string(HAlignWord(style.HAlign)) + "{" + words + text + "\\cell}";
}

void TfrxRTFExport::Put(const std::string& piece) {
  if (piece.empty()) return;
  buffer_ += piece;
  buffer_ += "\r\n";
  if (buffer_.size() >= kFlushSize) Flush();
}

void TfrxRTFExport::Flush() {
  if (!out_ || buffer_.empty()) return;
  out_->write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
  buffer_.clear();
  if (!*out_) throw ReportError("writing the RTF document failed");
}

}  // namespace rs::engine
