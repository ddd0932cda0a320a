/*
 * Writes prepared pages as HTML tables: each page's objects go into a layout grid, which becomes
 * rows and cells with spans, and pictures are written once and linked. Start resets state and
 * builds the grid and path prefixes; StartPage, ExportObject and FinishPage run for each page;
 * Finish writes what remains. With Multipage each page becomes its own file when it finishes;
 * otherwise pages stack in one grid written at the end. Navigator, frame set and server toolbar
 * come from templates or built-in pages.
 */
#include "exports/html/html_export.h"

#include <algorithm>
#include <filesystem>

#include "engine/draw/draw_view.h"
#include "engine/draw/page_drawer.h"
#include "engine/export/picture_cache.h"
#include "engine/model/memo_view.h"
#include "engine/model/report.h"
#include "engine/model/views.h"
#include "engine/prepared/prepared_pages.h"
#include "exports/html/html_navigator.h"
#include "exports/html/html_outline.h"
#include "exports/html/html_styles.h"
#include "exports/html/html_text.h"
#include "exports/matrix/ie_matrix.h"
#include "platform/canvas/raster_canvas.h"
#include "platform/file_names.h"
#include "platform/fonts/font_service.h"

namespace rs::engine {
namespace {

// Every piece of the document is written as its own line.
void Put(std::ostream& out, const std::string& piece) { out << piece << "\r\n"; }

// Strips spaces, tabs and line breaks at both ends: " \t a \n" gives "a", and an all-blank string
// gives an empty one.
std::string Trim(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

bool BlankText(const std::vector<std::string>& lines) {
  for (const std::string& line : lines)
    if (!Trim(line).empty()) return false;
  return true;
}

// Objects that stay text or borders in the grid; everything else is drawn as a picture.
bool IsTextLike(const TfrxView& view) {
  // Memos, lines and rectangles map onto cell text and borders; any other object enters the grid
  // only when pictures are exported.
  if (dynamic_cast<const TfrxCustomMemoView*>(&view) || dynamic_cast<const TfrxLineView*>(&view)) return true;
  auto* shape = dynamic_cast<const TfrxShapeView*>(&view);
  return shape && shape->Shape == TfrxShapeKind::skRectangle;
}

const char kGenerator[] = "<meta name=Generator content=\"VivoRedevo HTML export\">";

}  // namespace

TfrxHTMLExport::TfrxHTMLExport() {
  DefaultExt = ".html";
  FilterDesc = "HTML file";
}

TfrxHTMLExport::~TfrxHTMLExport() = default;

// The grid, the background raster and the encoded pictures all use this same font service.
FontService& TfrxHTMLExport::Fonts() const { return fonts_ ? *fonts_ : FontService::Shared(); }

std::string TfrxHTMLExport::ReportTitle() const {
  // Falls back to the stem of the report's file, then of the output file; with no report,
  // "out/sales.html" gives "sales".
  if (Report && !Report->ReportOptions.Name.empty()) return Report->ReportOptions.Name;
  return FileStem(Report && !Report->FileName.empty() ? Report->FileName : FileName);
}

// storage is where files are written, link is how page documents refer to pictures and pages, and
// frame is how the index file refers to documents. For "out/r.html" with pictures beside it, these
// are "out/r." and "r."; otherwise storage is "out/r.files/" and frame is "r.files/".
TfrxHTMLExport::Prefixes TfrxHTMLExport::MakePrefixes() const {
  const std::string base = FileNamePart(FileName);
  const std::string files_folder = ChangeFileExt(base, ".files") + "/";
  Prefixes p;
  if (PicsInSameFolder) {
    p.storage = ChangeFileExt(FileName, ".");
    p.link = p.frame = ChangeFileExt(base, ".");
    return p;
  }
  p.storage = ChangeFileExt(FileName, ".files") + "/";
  p.frame = files_folder;
  // Page files and main.html live inside the .files folder, so their links need no prefix; a
  // single document beside that folder links into it, absolutely when AbsLinks is set.
  if (Multipage) p.link = "";
  else if (AbsLinks) p.link = FolderPart(FileName) + files_folder;
  else if (Navigator) p.link = "";
  else p.link = files_folder;
  return p;
}

bool TfrxHTMLExport::Start() {
  // With Server the documents get no doctype, head, title or body tags; WriteHead writes the
  // host's toolbar instead.
  HTMLDocumentBegin.clear();
  HTMLDocumentEnd.clear();
  if (!Server) {
    HTMLDocumentBegin = {"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">", "<html><head>",
                         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">", kGenerator};
    HTMLDocumentEnd = {"</body></html>"};
  }
  // A transport that packs everything into one container gets no picture subfolder.
  if (IOTransport().AllInOneContainer()) PicsInSameFolder = true;
  // A slave export with no file name writes one document with its pictures beside it, with no
  // navigator, no separate pages and no background.
  if (SlaveExport && FileName.empty()) {
    ExportPictures = true;
    PicsInSameFolder = true;
    Navigator = Multipage = Background = false;
  }
  // With neither a file name nor a stream there is nowhere to write, so the export does not start.
  if (FileName.empty() && !Stream) return false;
  current_page_ = 0;
  pictures_count_ = 0;
  picture_links_.clear();
  // A stream takes one document, so nothing may be split into separate files.
  if (Stream) Multipage = ExportPictures = Navigator = false;
  use_outline_ = Outline && !Multipage && Pages();
  // The outline exists even when unused, because WriteRows asks it for a row id on every row.
  outline_ = std::make_unique<HtmlOutline>(use_outline_ ? Pages()->Outline : std::vector<TfrxOutlineItem>{});
  stacked_pages_.clear();
  prefixes_ = MakePrefixes();
  Files.clear();
  CreateMatrix();
  return true;
}

void TfrxHTMLExport::CreateMatrix() {
  // Pictures go to a temporary file when the filter or the report's engine keeps its data on disk.
  const bool file_cache = UseFileCache || (Report && Report->EngineOptions.UseFileCache);
  const std::string temp_dir = Report ? Report->EngineOptions.TempDir : std::string();
  matrix_ = std::make_unique<TfrxIEMatrix>(file_cache, temp_dir);
  written_pictures_ = std::make_unique<PictureCache>();
  written_pictures_->SetFileCache(file_cache, temp_dir);
  matrix_->SetFontService(Fonts());
  matrix_->Report = Pages();
  matrix_->Inaccuracy = 0.5;
  matrix_->RotatedAsImage = true;
  matrix_->FramesOptimization = true;
  matrix_->RichText = true;
  matrix_->PlainRich = true;
  matrix_->Background = Background;
  matrix_->BackgroundImage = false;
  matrix_->Printable = ExportNotPrintable;
  matrix_->EmptyLines = EmptyLines;
}

void TfrxHTMLExport::StartPage(const TfrxReportPage&, int) {
  // Counts from 1; page file names, the toolbar's page number and the navigator's page total all
  // use this count.
  ++current_page_;
  back_image_exist_ = false;
}

void TfrxHTMLExport::ExportObject(const TfrxView& view) {
  if (!matrix_ || !view.ExportVisible()) return;
  if (IsTextLike(view) || ExportPictures) matrix_->AddObject(view);
  // The page background is also rendered at its own size, at least 1x1, shifted so its top-left
  // corner lands at the canvas origin; WriteHead links it as the body background.
  if (IsPageBackground(view) && ExportPictures && Background) {
    RasterCanvas canvas(Fonts(), std::max(1, HtmlRound(view.Width)), std::max(1, HtmlRound(view.Height)), kWhite);
    Draw(view, canvas, 1, 1, -view.AbsLeft(), -view.AbsTop());
    back_image_ = canvas.ToImage();
    back_image_exist_ = true;
  }
}

void TfrxHTMLExport::FinishPage(const TfrxReportPage& page, int index) {
  if (!matrix_) return;
  // Each page is laid out, written as storage + N + ".html" (for example "out/r.files/2.html"),
  // and then cleared from the grid before the next page.
  if (Multipage) {
    matrix_->Prepare();
    WriteFile(prefixes_.storage + std::to_string(current_page_) + ".html", [this](std::ostream& out) { WriteDocument(out); });
    matrix_->Clear();
    return;
  }
  // Stacked pages share one grid; margins go from millimetres to grid units, and stacked_pages_
  // keeps the page indexes for the outline.
  matrix_->AddPage(page.Orientation, page.Width, page.Height, page.LeftMargin * kUnitsPerMm,
                   page.TopMargin * kUnitsPerMm, page.RightMargin * kUnitsPerMm, page.BottomMargin * kUnitsPerMm,
                   page.MirrorMargins, index);
  stacked_pages_.push_back(index);
}

void TfrxHTMLExport::Finish() {
  if (!matrix_) return;
  if (!Multipage) {
    matrix_->Prepare();
    if (Stream) {
      try {
        WriteDocument(*Stream);
      } catch (const std::exception& e) {
        HandleError(e.what());
      }
    } else {
      WriteFile(Navigator ? prefixes_.storage + "main.html" : FileName, [this](std::ostream& out) { WriteDocument(out); });
    }
  }
  if (Navigator) WriteNavigatorAndFrames();
  // With the grid released, any later ExportObject or FinishPage call returns at once.
  matrix_.reset();
  written_pictures_.reset();
  outline_.reset();
}

void TfrxHTMLExport::WriteFile(const std::string& name, const std::function<void(std::ostream&)>& write) {
  // A file written while another one is (a picture of a page) fails that outer file: the error
  // is reported once, by the outermost write.
  struct Depth {
    int& depth;
    // The counter goes up on entry, and the destructor lowers it whether write returns or throws.
    explicit Depth(int& d) : depth(++d) {}
    ~Depth() { --depth; }
  } nesting(write_depth_);
  try {
    // Files on disk go into the ".files" folder, made here; other transports name streams only.
    if (const std::string folder = FolderPart(name); !folder.empty() && dynamic_cast<TfrxFileTransport*>(&IOTransport())) {
      std::error_code ignored;  // a folder that cannot be made shows as the file's error
      std::filesystem::create_directories(folder, ignored);
    }
    std::ostream* out = OpenStream(name);
    // The stream is freed on both paths before the error is passed on.
    try {
      write(*out);
    } catch (...) {
      FreeStream(out);
      throw;
    }
    FreeStream(out);
  } catch (const std::exception& e) {
    if (write_depth_ > 1) throw;
    HandleError(e.what());
  }
}

// ---- the page document ----

void TfrxHTMLExport::WriteDocument(std::ostream& out) {
  WriteHead(out);
  if (use_outline_) {
    std::vector<double> bottoms;
    for (int y = 1; y < matrix_->Height(); ++y) bottoms.push_back(matrix_->GetYPosById(y));
    // Maps a page index to its top in the stacked grid: 0 for the first stacked page, the previous
    // page break for later ones, and -1 for a page not in this document.
    outline_->Place(bottoms, [this](int page) -> double {
      const auto it = std::find(stacked_pages_.begin(), stacked_pages_.end(), page);
      if (it == stacked_pages_.end()) return -1;
      const int i = static_cast<int>(it - stacked_pages_.begin());
      return i == 0 ? 0 : matrix_->GetPageBreak(i - 1);
    });
    Put(out, "<table class = \"blockTableOutline\" >");
    Put(out, "<tr>");
    Put(out, "<td style=\"overflow-y:scroll;\">");
    Put(out, outline_->TreeHtml());
    Put(out, "</td>");
    Put(out, "</tr>");
    Put(out, "</table>");
    Put(out, "<table class = \"blockReport\"><tr>");
    Put(out, "<td>");
  }
  Put(out, "<a name=\"PageN1\"></a>");
  WriteTableHead(out, false);
  WriteColumnWidths(out);
  WriteRows(out);
  if (use_outline_) {
    Put(out, "</td>");
    Put(out, "</tr></table>");
    Put(out, HtmlOutline::Script());
  }
  for (const std::string& line : HTMLDocumentEnd) Put(out, line);
}

void TfrxHTMLExport::WriteHead(std::ostream& out) {
  for (const std::string& line : HTMLDocumentBegin) Put(out, line);
  // Stand-alone, the page focuses and prints its parent window, which for a top-level page is the
  // page itself.
  if (Print)
    Put(out, Server ? "<script language=\"javascript\" type=\"text/javascript\"> print();</script>"
                    : "<script language=\"javascript\" type=\"text/javascript\"> parent.focus(); parent.print();</script>");
  if (!Server) {
    Put(out, "<title>" + HtmlEscape(ReportTitle()) + "</title>");
  } else if (OnGetToolbarTemplate) {
    std::string toolbar;
    // The page total is the prepared page count, or the current page when no pages are attached.
    OnGetToolbarTemplate(current_page_, Pages() ? static_cast<int>(Pages()->Count()) : current_page_, Multipage,
                         Navigator, toolbar);
    Put(out, toolbar);
  }
  if (ExportStyles) {
    Put(out, "<style type=\"text/css\"><!-- ");
    Put(out, ".page_break {page-break-before: always;}");
    // Writes one rule per grid style, by index; ObjectCell gives each cell the class "s" plus that
    // index.
    for (int i = 0; i < matrix_->GetStylesCount(); ++i) Put(out, HtmlStyleRule(*matrix_->GetStyleById(i), i));
    Put(out, "P {margin: 0;}");
    if (use_outline_) Put(out, HtmlOutline::StyleSheet());
    Put(out, "--></style>");
  }
  if (!Server) {
    Put(out, "</head>");
    std::string body = "<body";
    if (back_image_exist_ && ExportPictures) body += " background=\"" + HtmlEscape(BackgroundLink()) + "\"";
    Put(out, body + " bgcolor=\"#FFFFFF\" text=\"#000000\">");
    for (const std::string& line : HTMLDocumentBody) Put(out, line);
  }
}

void TfrxHTMLExport::WriteTableHead(std::ostream& out, bool page_break) {
  std::string head = "<table";
  if (FixedWidth) head += " width=\"" + std::to_string(HtmlRound(matrix_->MaxWidth() - matrix_->Left())) + "\"";
  if (Centered) head += " align=\"center\"";
  head += " border=\"0\" cellspacing=\"0\" cellpadding=\"0\"";
  Put(out, head + (page_break ? " class=\"page_break\">" : ">"));
}

void TfrxHTMLExport::WriteColumnWidths(std::ostream& out) {
  std::string row = "<tr style=\"height: 1px\">";
  // A grid with no columns still gets one empty cell, so the sizing row is not empty.
  if (matrix_->Width() < 2) row += "<td/>";
  // Each column's width is the distance between neighbouring grid lines: lines at 0, 50 and 120
  // give widths 50 and 70.
  for (int x = 0; x + 1 < matrix_->Width(); ++x)
    row += "<td width=\"" + std::to_string(HtmlRound(matrix_->GetXPosById(x + 1) - matrix_->GetXPosById(x))) + "\"/>";
  Put(out, row + "</tr>");
}

void TfrxHTMLExport::WriteRows(std::ostream& out) {
  const int pages = matrix_->GetPagesCount();
  int page = 0;
  bool table_open = true;
  // Row y lies between grid lines y and y+1, so a grid of Height lines has Height-1 rows.
  for (int y = 0; y + 1 < matrix_->Height(); ++y) {
    const double top = matrix_->GetYPosById(y), bottom = matrix_->GetYPosById(y + 1);
    bool page_break = false;
    // A row whose rounded bottom reaches the next page break ends that page; page counts the
    // breaks passed, so the anchor after the first break is PageN2.
    if (page < pages && HtmlRound(matrix_->GetPageBreak(page)) <= HtmlRound(bottom)) {
      ++page;
      page_break = true;
    }
    std::string row = "<tr" + outline_->RowId(y) + " style=\"height:" +
                      std::to_string(std::max(1, HtmlRound((bottom - top) / 1.03))) + "px\">";
    for (int x = 0; x + 1 < matrix_->Width(); ++x) {
      const int id = matrix_->GetCell(x, y);
      if (id < 0) {
        row += "<td/>";
        continue;
      }
      TfrxIEMObject* obj = matrix_->GetObjectById(id);
      // An object covering several cells is written at its first cell and then marked, so the
      // cells its colspan or rowspan covers produce no td.
      if (obj->Counter != 0) continue;
      row += ObjectCell(id);
      obj->Counter = 1;
    }
    Put(out, row + "</tr>");
    if (!page_break) continue;
    Put(out, "</table>");
    table_open = false;
    // A new table opens only while rows remain; otherwise the closed table ends the document.
    if (y + 2 < matrix_->Height()) {
      Put(out, "<a name=\"PageN" + std::to_string(page + 1) + "\"></a>");
      WriteTableHead(out, true);
      WriteColumnWidths(out);
      table_open = true;
    }
  }
  if (table_open) Put(out, "</table>");
}

std::string TfrxHTMLExport::ObjectCell(int id) {
  TfrxIEMObject& obj = *matrix_->GetObjectById(id);
  int x = 0, y = 0, dx = 1, dy = 1;
  matrix_->GetObjectPos(id, x, y, dx, dy);
  std::string cell = "<td";
  if (dx >= 2) cell += " colspan=\"" + std::to_string(dx) + "\"";
  if (dy >= 2) cell += " rowspan=\"" + std::to_string(dy) + "\"";
  if (ExportStyles) cell += " class=\"s" + std::to_string(obj.StyleIndex) + "\"";
  // A blank cell gets a 1px font, so its text size cannot make the row taller than the grid says.
  if (BlankText(obj.Memo)) cell += " style=\"font-size:1px\"";
  cell += ">";
  std::string content;
  if (obj.IsText) {
    content = MemoToHtml(obj.Memo, obj.HTMLTags, obj.Style && obj.Style->ParagraphGap != 0);
  } else if (const Image* picture = obj.GetImage(); picture && !picture->Empty()) {
    content = "<img src=\"" + HtmlEscape(PictureLink(id)) + "\" width=\"" + std::to_string(picture->width) +
              "\" height=\"" + std::to_string(picture->height) + "\" alt=\"\">";
  }
  if (content.empty()) content = "&nbsp;";
  if (!obj.URL.empty()) {
    std::string anchor = "<a href=\"" + HtmlEscape(CellLink(obj.URL)) + "\"";
    if (!URLTarget.empty()) anchor += " target=\"" + HtmlEscape(URLTarget) + "\"";
    content = anchor + ">" + content + "</a>";
  }
  return cell + content + "</td>";
}

std::string TfrxHTMLExport::CellLink(const std::string& url) const {
  // Only "@N" is an internal page link: "@ 3" gives the link prefix plus "3.html" with Multipage,
  // and "#PageN3" otherwise. Any other URL passes through unchanged.
  if (url.empty() || url[0] != '@') return url;
  const std::string page = Trim(url.substr(1));
  return Multipage ? prefixes_.link + page + ".html" : "#PageN" + page;
}

// A picture is written once and linked wherever it appears again, on any page: the grid's cache
// is emptied page by page with Multipage, so the export keeps its own record of what it wrote.
std::string TfrxHTMLExport::PictureLink(int id) {
  const Image& picture = *matrix_->GetObjectById(id)->GetImage();
  // Identical pictures pack to the same cache entry. picture_links_ is indexed by entry id, so it
  // must grow by exactly one link for each new entry.
  const PictureCache::Entry entry = written_pictures_->Add(PackImage(picture));
  if (!entry.added) return picture_links_[entry.id];
  std::string link;
  // A host callback may supply the link instead of a file being written; stored files are named
  // img0, img1 and so on, in order of first use.
  if (OnExportImage) OnExportImage(picture, PictureType, link);
  else link = StorePicture(picture, "img" + std::to_string(pictures_count_));
  picture_links_.push_back(link);
  ++pictures_count_;
  return link;
}

std::string TfrxHTMLExport::StorePicture(const Image& picture, const std::string& base_name) {
  const std::string extension = std::string(".") + HtmlPictureExtension(PictureType);
  const std::string name = prefixes_.storage + base_name + extension;
  WriteFile(name, [&](std::ostream& out) {
    const std::string bytes = EncodeHtmlPicture(picture, PictureType, Fonts());
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  });
  std::string link = prefixes_.link + base_name + extension;
  if (Server) {
    // The server's page lives one folder up from the folder of the result file, so the link is
    // that folder's name and the picture's path below it (index.img0.png or index.files/img0.png).
    const std::string base = FolderPart(FileName);
    // For "/tmp/r7/index.html" and the picture "/tmp/r7/index.files/img0.png", the link becomes
    // "index.files/img0.png" and then "r7/index.files/img0.png".
    link = Slashes(name.starts_with(base) ? name.substr(base.size()) : FileNamePart(name));
    const std::string holder = FileNamePart(base.empty() ? base : base.substr(0, base.size() - 1));
    if (!holder.empty()) link = holder + "/" + link;
  }
  return link;
}

// Every background is stored under the same name, backgrnd, and each call writes it again.
std::string TfrxHTMLExport::BackgroundLink() { return StorePicture(back_image_, "backgrnd"); }

// ---- navigator and frame set ----

void TfrxHTMLExport::WriteNavigatorAndFrames() {
  const std::string title = ReportTitle();
  if (!Server) {
    std::string nav;
    const std::string report_name = HtmlNavReportName(Report ? Report->FileName : FileName, ReportPath);
    // UseTemplates hands the navigator to OnGetNavTemplate; with no handler set, nav.html is
    // written empty.
    if (UseTemplates) {
      if (OnGetNavTemplate)
        OnGetNavTemplate(report_name, Multipage, PicsInSameFolder, ChangeFileExt(FileNamePart(FileName), "."), current_page_, nav);
    } else {
      HtmlNavigatorSettings s;
      s.report_name = report_name;
      s.multipage = Multipage;
      // The built-in navigator gets the "r." prefix only when pages sit beside the result file;
      // otherwise it lives in the storage folder next to the pages.
      s.prefix = PicsInSameFolder ? ChangeFileExt(FileNamePart(FileName), ".") : "";
      s.total_pages = current_page_;
      s.refresh_link = RefreshLink;
      s.print_link = PrintLink;
      nav = BuiltInNavigatorPage(s);
    }
    WriteFile(prefixes_.storage + "nav.html", [&](std::ostream& out) { out << nav; });
  }
  std::string frames;
  if (UseTemplates) {
    if (OnGetMainTemplate) OnGetMainTemplate(title, prefixes_.frame, Multipage, Navigator, frames);
  } else {
    frames = BuiltInFrameSet(title, prefixes_.frame, Multipage);
  }
  // The frame set takes FileName, which behind a navigator holds no page document; its frames
  // reach the documents through the frame prefix.
  WriteFile(FileName, [&](std::ostream& out) { out << frames; });
}

}  // namespace rs::engine
