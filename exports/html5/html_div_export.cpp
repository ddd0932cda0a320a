// The document around the objects: head, page containers, anchors, navigation, end and files.
#include "exports/html5/html_div_export.h"

#include <filesystem>

#include "engine/model/report.h"
#include "engine/prepared/prepared_pages.h"
#include "exports/html5/html5_values.h"
#include "exports/html5/svg_defs.h"
#include "platform/file_names.h"

namespace rs::engine {
namespace {

// With Print, a server page prints itself, while any other page focuses and prints its parent
// window.
const char kPrintScriptServer[] = "<script language=\"javascript\" type=\"text/javascript\"> print();</script>";
const char kPrintScriptFrame[] =
    "<script language=\"javascript\" type=\"text/javascript\"> parent.focus(); parent.print();</script>";
const char kStrictDoctype[] =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">";

}  // namespace

TfrxHTMLDivExport::TfrxHTMLDivExport() {
  DefaultExt = ".html";
  FilterDesc = "HTML layered";
  // Asked from the last registered to the first: the general cases go in first.
  AddHandler([this](const TfrxView& v) { return OtherHandler(v); });
  AddHandler([this](const TfrxView& v) { return PictureHandler(v); });
  AddHandler([this](const TfrxView& v) { return VectorHandler(v); });
  AddHandler([this](const TfrxView& v) { return GradientHandler(v); });
  AddHandler([this](const TfrxView& v) { return LineHandler(v); });
  AddHandler([this](const TfrxView& v) { return ShapeHandler(v); });
  AddHandler([this](const TfrxView& v) { return TextHandler(v); });
  AddHandler([this](const TfrxView& v) { return AllPicturesHandler(v); });
  AddHandler([this](const TfrxView& v) { return PictureTagHandler(v); });
}

TfrxHTMLDivExport::~TfrxHTMLDivExport() {
  FQueue.reset();  // writes to the stream the base class closes
}

TfrxCSSStyle& TfrxHTMLDivExport::PageStyle() {
  if (!FPageStyle) FPageStyle = std::make_unique<TfrxCSSStyle>();
  return *FPageStyle;
}

// Without prepared pages the count falls back to the number of pages started so far.
int TfrxHTMLDivExport::TotalPages() const { return Pages() ? static_cast<int>(Pages()->Count()) : FCurrentPage; }

std::string TfrxHTMLDivExport::ReportTitle() const {
  // An explicit Title wins, then the report's Name option, then the stem of its file name; with no
  // report and no Title the result is empty.
  if (!Title.empty()) return Title;
  if (!Report) return {};
  if (!Report->ReportOptions.Name.empty()) return Report->ReportOptions.Name;
  return FileStem(Report->FileName);
}

// FCSS must already exist. The ".page" rule is copied only if PageStyle() was called before this
// point, and the outline's rules are added only when Outline is still on after Start.
void TfrxHTMLDivExport::AddBaseRules() {
  FCSS->Add("div, img, table").Add("position", "absolute");
  FCSS->Add("div, td").Add("overflow", "hidden");
  FCSS->Add("sub").Add("font-size", "0.67em");
  TfrxCSSStyle& sup = FCSS->Add("sup");
  sup.Add("font-size", "0.67em");
  sup.Add("vertical-align", "top");
  sup.Add("position", "relative");
  sup.Add("top", "-0.2em");
  FCSS->Add("svg").Add("vertical-align", "top");
  TfrxCSSStyle& cells = FCSS->Add("tr, td, table, tbody");
  cells.Add("text-decoration", "inherit");
  cells.Add("vertical-align", "inherit");
  TfrxCSSStyle& table = FCSS->Add("table");
  table.Add("width", "100%");
  table.Add("height", "100%");
  table.Add("border-spacing", "0");
  if (!HTML5) {
    table.Add("border", "0");
    table.Add("padding", "0");
  }
  TfrxCSSStyle& nav = FCSS->Add(".nav");
  nav.Add("font-family", "Courier New, monospace");
  nav.Add("font-size", "16");
  nav.Add("font-weight", "bold");
  nav.Add("margin", "1em");
  TfrxCSSStyle& links = FCSS->Add(".nav a");
  links.Add("text-decoration", "none");
  links.Add("margin-right", "1em");
  links.Add("color", "black");
  FCSS->Add(".nav a:hover").Add("text-decoration", "underline");
  if (FPageStyle) FPageStyle->AssignTo(FCSS->Add(".page"));
  if (Outline) FCSS->AddText(OutlineStyleSheet());
}

bool TfrxHTMLDivExport::Start() {
  if (FileName.empty() && !Stream) return false;
  ResetSvgIds();
  CheckPictureFormat();
  // Outline is switched off for MultiPage before anything reads it, so separate page files never
  // get the outline column.
  if (MultiPage) Outline = false;
  Title = ReportTitle();
  try {
    if (Server || !MultiPage) {
      if (Stream) UseStream(Stream);
      else OpenFile(FileName);
    } else {
      // Stand-alone pages go into a folder of that name, replacing whatever was there.
      std::error_code ec;
      std::filesystem::remove_all(FileName, ec);
      // A false result from create_directories also fails the start, even without an error code.
      if (ec || !std::filesystem::create_directories(FileName, ec) || ec) return false;
    }
  } catch (const std::exception& e) {
    HandleError(e.what());
    return false;
  }
  if (!Server) {
    // In a folder, pictures sit beside the pages. With a single file they go to its folder with
    // names prefixed by the file's name and "-". Server mode makes no picture storage.
    if (MultiPage) FPictures = std::make_unique<TfrxPictureStorage>(FileName, "");
    else FPictures = std::make_unique<TfrxPictureStorage>(FolderPart(FileName), FileNamePart(FileName) + "-");
  }
  FCSS = std::make_unique<TfrxCSS>();
  AddBaseRules();
  FCurrentPage = 0;
  // Server mode with MultiPage writes the head once, into FileName, before any page file is
  // opened.
  if (Server && MultiPage && HasFile()) {
    WriteHead();
    if (Formatted) Out() << "<!-- page #0 -->\r\n";
  }
  return true;
}

void TfrxHTMLDivExport::WriteHead() {
  // With templates, only the main template's text is written, and nothing at all when no callback
  // is set. The doctype, title and style link are then up to the template.
  if (UseTemplates) {
    if (OnGetMainTemplate) {
      std::string text;
      // The title the browser shows: the report's name, never the server's path to its file.
      const std::string report_name = ReportTitle();
      OnGetMainTemplate(report_name, Slashes(FileName), MultiPage, Navigation, text);
      Out() << text;
    }
    return;
  }
  Out() << (HTML5 ? "<!doctype html>" : kStrictDoctype) << "\r\n<html>\r\n<head>\r\n<title>"
        << EscapeHTMLAttribute(Title) << "</title>\r\n"
        << "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n";
  // The external sheet's name matches the file Finish writes: styles.css in the folder, or the
  // file name plus ".css".
  if (!EmbeddedCSS)
    Out() << "<link rel=\"stylesheet\" href=\""
          << EscapeHTMLAttribute(MultiPage ? std::string("styles.css") : FileNamePart(FileName) + ".css") << "\">\r\n";
  Out() << "</head>\r\n<body>\r\n";
  if (Outline) WriteOutline();
}

void TfrxHTMLDivExport::WriteEnd() {
  if (!HasFile()) return;
  if (Outline) WriteOutlineEnd();
  // The embedded sheet is written after the last object, so it holds every class added up to this
  // point.
  if (EmbeddedCSS) {
    Out() << "<style>";
    FCSS->Save(Out(), Formatted);
    Out() << "</style>\r\n";
  }
  // Server pages are left without closing body and html tags.
  if (!Server) Out() << "</body>\r\n</html>\r\n";
  CloseFile();
}

// On page 3 of 5 the links go to 1, 2, 4 and 5. On the first page First and Back point to "#", and
// on the last page Next and Last do.
void TfrxHTMLDivExport::WriteNavigation() {
  const int page = FCurrentPage, count = TotalPages();
  const std::string& ext = DefaultExt;
  auto link = [&](int target, const char* caption) {
    return "<a href=\"" + std::to_string(target) + ext + "\" title=\"Goto page " + std::to_string(target) + "\">" +
           caption + "</a>";
  };
  if (Formatted) Out() << "<!-- navigation -->\r\n";
  Out() << "<div class=\"nav\" style=\"position:relative\">";
  if (page <= 1) Out() << "<a href=\"#\">|| First</a><a href=\"#\">| Back</a>";
  else Out() << link(1, "|&#9668; First") << link(page - 1, "&#9668; Back");
  if (page < count) Out() << link(page + 1, "Next &#9658;") << link(count, "Last &#9658;|");
  else Out() << "<a href=\"#\">Next |</a><a href=\"#\">Last ||</a>";
  Out() << "</div>\r\n";
}

void TfrxHTMLDivExport::WriteAnchors(int index) {
  FPageAnchors.clear();
  if (!Pages()) return;
  for (const TfrxAnchor& anchor : Pages()->Anchors) {
    // FPageAnchors is cleared per page, so a repeated name is skipped only within one page. Each
    // kept anchor becomes a zero-size div at its top.
    if (anchor.Page != index || !FPageAnchors.insert(anchor.Name).second) continue;
    Out() << "<div id=\"" << EscapeHTMLAttribute(anchor.Name) << "\" style=\"left:0;top:" << RoundPx(anchor.Top)
          << "px;width:0;height:0;\"></div>";
  }
}

void TfrxHTMLDivExport::StartPage(const TfrxReportPage& page, int index) {
  // The counter is raised first so that numbering starts at 1. index is zero-based, which is why
  // the container id and the server file name use index + 1.
  ++FCurrentPage;
  try {
    if (Server) {
      if (!FileName.empty()) OpenFile(FolderPart(FileName) + "index." + std::to_string(index + 1) + ".html");
      if (OnGetToolbarTemplate) {
        std::string toolbar;
        OnGetToolbarTemplate(FCurrentPage, TotalPages(), MultiPage, Navigation, toolbar);
        Out() << toolbar;
      }
    } else {
      if (MultiPage) OpenFile(FileName + "/" + std::to_string(FCurrentPage) + DefaultExt);
      // Without MultiPage the head is written once, before the first page.
      if (MultiPage || FCurrentPage == 1) WriteHead();
      if (MultiPage && Navigation) WriteNavigation();
    }
  } catch (const std::exception& e) {
    HandleError(e.what());
    CloseFile();
    // On failure no queue is made for this page, so Push drops the page's elements.
    return;
  }
  if (Formatted) Out() << "<!-- page #" << index << " -->\r\n";
  Out() << "<div id=\"page" << index + 1 << "\" class=\"page\" style=\"position:relative;width:"
        << HTMLLength(page.Width) << ";height:" << HTMLLength(page.Height) << "\">";
  if (Formatted) Out() << "\r\n";
  WriteAnchors(index);
  WriteOutlineMarkers(index);
  // The queue is made last, so anchors and outline markers written directly come before every
  // queued element.
  FQueue = std::make_unique<TfrxHTMLItemQueue>(Out(), Formatted);
}

void TfrxHTMLDivExport::FinishPage(const TfrxReportPage&, int) {
  if (!HasFile()) return;
  // Resetting the queue writes its remaining elements before the page's container is closed.
  FQueue.reset();
  Out() << "</div>\r\n";
  if (Print) Out() << (Server ? kPrintScriptServer : kPrintScriptFrame) << "\r\n";
  if (MultiPage) WriteEnd();
}

void TfrxHTMLDivExport::Finish() {
  try {
    if (!MultiPage) WriteEnd();
    // The separate style sheet is written after every page, so it holds every class of the export.
    // It is not written with a stream or an embedded sheet.
    if (!Stream && !EmbeddedCSS) {
      std::ostream* css = OpenStream(MultiPage ? FileName + "/styles.css" : FileName + ".css");
      FCSS->Save(*css, Formatted);
      FreeStream(css);
    }
  } catch (const std::exception& e) {
    HandleError(e.what());
  }
  // Files and storage are released even when writing failed.
  CloseFile();
  FPictures.reset();
  FCSS.reset();
}

void TfrxHTMLDivExport::Push(std::unique_ptr<TfrxHTMLItem> item) {
  if (FQueue) FQueue->Push(std::move(item));
}

// A picture goes to the page at once, ahead of the queue. The elements of the objects before it
// are written first, so that they stay beneath it as on the printed page; the elements of its
// own object (the link area, the frame) are queued after it and lie on top.
void TfrxHTMLDivExport::FlushQueue() {
  if (FQueue) FQueue->Flush();
}

}  // namespace rs::engine
