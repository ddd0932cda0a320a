#include "exports/html5/html5_format.h"

#include <algorithm>
#include <optional>

#include "engine/model/report.h"
#include "exports/formats/browser_pages.h"
#include "exports/formats/run_filter.h"
#include "exports/html5/html5_div_export.h"
#include "platform/file_names.h"
#include "platform/file_system.h"

namespace rs::engine {
namespace {

bool IsPageFile(const std::string& name) {
  return name.starts_with("index.") && name.ends_with(".html") && name.size() > 11 &&
         name.find_first_not_of("0123456789", 6) == name.size() - 5;
}

// The filter writes one file per page even for a single document; the pages are joined into the
// document the index page names, so that a single document, the printable page and the
// navigator's all-pages view show every page. Only the last page file carries the whole style
// sheet, which thus ends the joined document; a print call is kept once, at the end.
// False (with the reason in errors) when a page cannot be read or the document written.
bool JoinPages(const std::vector<std::string>& files, const std::string& target, std::vector<std::string>& errors) {
  static const std::string kPrint = "<script language=\"javascript\" type=\"text/javascript\"> print();</script>";
  std::string joined;
  for (const std::string& file : files) {
    if (!IsPageFile(FileNamePart(file))) continue;
    const std::optional<std::string> text = ReadWholeFile(file);
    if (!text) {
      errors.push_back("cannot read " + file);
      return false;
    }
    joined += *text;
  }
  bool printed = false;
  for (size_t at = joined.find(kPrint); at != std::string::npos; at = joined.find(kPrint, at)) {
    joined.erase(at, kPrint.size());
    printed = true;
  }
  if (printed) joined += kPrint;
  if (!WriteWholeFile(target, joined)) {
    errors.push_back("cannot write " + target);
    return false;
  }
  return true;
}

void Run(TfrxHTML5DivExport& filter, const ExportJob& job, ExportResult& result) {
  RunFilter(filter, job, result);
  if (result.title.empty()) result.title = filter.ReportTitle();
}

void ExportForHost(TfrxHTML5DivExport& filter, const ExportJob& job, ExportResult& result) {
  const BrowserPages& host = *job.browser;
  filter.Server = true;
  filter.MultiPage = job.view.multipage;
  filter.Navigation = job.view.navigator;
  filter.UseTemplates = true;
  if (job.view.print) {
    filter.Print = true;
    filter.Navigation = false;
    filter.MultiPage = false;
  }
  const ResultDocuments documents = LayeredResultDocuments(FileNamePart(job.file_name));
  // Pages joined into one document carry one toolbar, the first page's.
  InstallBrowserPages(filter, host, documents, &result.title, !filter.MultiPage);
  Run(filter, job, result);
  if (!result.ok()) return;
  if (!filter.MultiPage) {
    const std::string joined = FolderPart(job.file_name) + documents.Body(false, filter.Navigation);
    if (!JoinPages(filter.Files, joined, result.errors)) return;
    if (std::find(result.files.begin(), result.files.end(), joined) == result.files.end()) result.files.push_back(joined);
  }
  NameBrowserDocuments(job.file_name, documents, filter.MultiPage, filter.Navigation, result);
}

// One document of all pages, titled after the report, with its outline when the report shows it.
void ExportStandAlone(TfrxHTML5DivExport& filter, const ExportJob& job, ExportResult& result) {
  if (job.report) filter.Outline = job.report->PreviewOptions.OutlineVisible;
  Run(filter, job, result);
  result.document = job.file_name;
}

}  // namespace

Html5Settings ReadHtml5Settings(const FormatSettingsSource& settings) {
  const std::string name = settings.Text("picsformat");
  Html5Settings s;
  if (name == "bmp") s.picture_format = TfrxPictureFormat::pfBMP;
  else if (name == "jpeg") s.picture_format = TfrxPictureFormat::pfJPG;
  else if (name == "emf" || name == "wmf") s.picture_format = TfrxPictureFormat::pfEMF;
  else s.picture_format = TfrxPictureFormat::pfPNG;
  return s;
}

ExportResult ExportHtml5(const ExportJob& job, const Html5Settings& settings) {
  ExportResult result;
  TfrxHTML5DivExport filter;
  filter.PictureFormat = settings.picture_format;
  if (job.browser) ExportForHost(filter, job, result);
  else ExportStandAlone(filter, job, result);
  return result;
}

}  // namespace rs::engine
