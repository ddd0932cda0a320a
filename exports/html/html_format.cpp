/*
 * Turns the host's configuration into an HTML table export and runs it, either for a host's
 * browser pages or stand-alone. ReadHtmlTableSettings reads the keys into HtmlTableSettings.
 * ExportHtmlTable copies those onto a fresh TfrxHTMLExport with ApplySettings and takes multipage,
 * navigator and print from the job's view. It then picks ExportForHost when job.browser is set and
 * ExportStandAlone otherwise. Both paths end in Run, which runs the filter and fills in a missing
 * title from the filter.
 */
#include "exports/html/html_format.h"

#include "exports/formats/browser_pages.h"
#include "exports/formats/run_filter.h"
#include "exports/html/html_export.h"
#include "platform/file_names.h"

namespace rs::engine {
namespace {

// The match is exact and case-sensitive, so "jpg", "JPEG" or an empty name all fall through to
// PNG.
TfrxHTMLPictureType PictureTypeOf(const std::string& name) {
  using T = TfrxHTMLPictureType;
  if (name == "bmp") return T::gpBMP;
  if (name == "jpeg") return T::gpJPG;
  if (name == "gif") return T::gpGIF;
  if (name == "emf") return T::gpEMF;
  if (name == "wmf") return T::gpWMF;
  return T::gpPNG;
}

void ApplySettings(TfrxHTMLExport& filter, const HtmlTableSettings& s) {
  filter.FixedWidth = s.fixed_width;
  filter.PicsInSameFolder = s.pics_in_same_folder;
  filter.PictureType = s.picture_type;
  filter.ExportPictures = s.export_pictures;
  filter.ExportStyles = s.export_styles;
  filter.Background = s.background;
  filter.URLTarget = s.url_target;
}

void Run(TfrxHTMLExport& filter, const ExportJob& job, ExportResult& result) {
  RunFilter(filter, job, result);
  // A title already set in the result is kept; only an empty one takes the filter's ReportTitle.
  if (result.title.empty()) result.title = filter.ReportTitle();
}

// The fragments for the host: its index page frames the result, its toolbar heads each page.
void ExportForHost(TfrxHTMLExport& filter, const ExportJob& job, ExportResult& result) {
  const BrowserPages& host = *job.browser;
  // These switches are set before the browser pages are installed and the filter runs, so the
  // fragments and their links follow the host's layout.
  filter.AbsLinks = true;
  filter.Server = true;
  filter.ReportPath = host.reports_path;
  filter.UseTemplates = true;
  // The documents are named from the bare file name and from PicsInSameFolder, so ApplySettings
  // must already have run, as ExportHtmlTable ensures.
  const ResultDocuments documents = TableResultDocuments(FileNamePart(job.file_name), filter.PicsInSameFolder);
  InstallBrowserPages(filter, host, documents, &result.title, false);
  Run(filter, job, result);
  // Runs after the export, so the names follow the final Multipage and Navigator flags.
  NameBrowserDocuments(job.file_name, documents, filter.Multipage, filter.Navigator, result);
}

void ExportStandAlone(TfrxHTMLExport& filter, const ExportJob& job, ExportResult& result) {
  // Without a host to ask again, the navigator's refresh reloads the frame set itself.
  filter.RefreshLink = FileNamePart(job.file_name);
  Run(filter, job, result);
  // A run with no errors that still wrote no file is turned into a failure.
  if (result.ok() && result.files.empty()) result.errors.push_back("nothing was written");
  result.document = job.file_name;
}

}  // namespace

HtmlTableSettings ReadHtmlTableSettings(const FormatSettingsSource& settings) {
  HtmlTableSettings s;
  s.fixed_width = settings.Flag("fixedwidth");
  s.pics_in_same_folder = settings.Flag("allinonefolder");
  s.picture_type = PictureTypeOf(settings.Text("picsformat"));
  s.export_pictures = settings.Flag("pictures");
  s.export_styles = settings.Flag("styles");
  s.background = settings.Flag("background");
  s.url_target = settings.Text("urltarget");
  return s;
}

ExportResult ExportHtmlTable(const ExportJob& job, const HtmlTableSettings& settings) {
  ExportResult result;
  TfrxHTMLExport filter;
  ApplySettings(filter, settings);
  filter.Multipage = job.view.multipage;
  filter.Navigator = job.view.navigator;
  // Printing overrides the view: a self-printing page must be one document, so multipage=true,
  // navigator=true and print=true give a single main document that prints on load.
  if (job.view.print) {
    filter.Print = true;
    filter.Navigator = false;
    filter.Multipage = false;
  }
  if (job.browser) ExportForHost(filter, job, result);
  else ExportStandAlone(filter, job, result);
  return result;
}

}  // namespace rs::engine
