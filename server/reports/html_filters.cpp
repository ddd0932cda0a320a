// The two HTML filters as the server runs them: settings from the configuration and the request,
// the index page and toolbar from the site's templates, and the result document the answer
// names.
#include "server/reports/html_filters.h"

#include <stdexcept>

#include "engine/model/report.h"
#include "engine/prepared/prepared_pages.h"
#include "exports/html/html_export.h"
#include "exports/html5/html5_div_export.h"
#include "platform/file_system.h"
#include "server/reports/result_pages.h"

namespace rs {
namespace {

engine::TfrxHTMLPictureType TablePictureType(const std::string& format) {
  using T = engine::TfrxHTMLPictureType;
  if (format == "bmp") return T::gpBMP;
  if (format == "jpeg") return T::gpJPG;
  if (format == "gif") return T::gpGIF;
  if (format == "emf") return T::gpEMF;
  if (format == "wmf") return T::gpWMF;
  return T::gpPNG;
}

// The layered filter knows no GIF or WMF: a metafile only when one was named.
engine::TfrxPictureFormat LayeredPictureFormat(const std::string& format) {
  using F = engine::TfrxPictureFormat;
  if (format == "bmp") return F::pfBMP;
  if (format == "jpeg") return F::pfJPG;
  if (format == "emf" || format == "wmf") return F::pfEMF;
  return F::pfPNG;
}

// The callbacks both filters share. The title the main page gets is the one the index page of
// the answer shows.
template <typename Filter>
void InstallCallbacks(Filter& filter, TfrxExportJob& job, const ResultDocuments& documents,
                      bool toolbar_on_first_page_only) {
  const std::string session = job.html.session_id;
  filter.OnGetNavTemplate = [](const std::string&, bool, bool, const std::string&, int, std::string& text) {
    text.clear();
  };
  filter.OnGetMainTemplate = [&job, session, documents](const std::string& title, const std::string&,
                                                        bool multipage, bool navigator, std::string& text) {
    job.report_title = title;
    text = ResultIndexPage(title, session, documents.Body(multipage, navigator));
  };
  filter.OnGetToolbarTemplate = [session, documents, toolbar_on_first_page_only](
                                    int page, int total, bool multipage, bool navigator, std::string& text) {
    text = toolbar_on_first_page_only && page > 1
               ? std::string()
               : ResultToolbar(session, documents.page_prefix, page, total, multipage, navigator);
  };
}

// The result file itself, or the first page when the pages went into files of their own and no
// index page frames them; and the document the answer's index page shows.
void NameResult(TfrxExportJob& job, const ResultDocuments& documents, bool navigator, bool multipage) {
  job.result_page = "\\" + (!navigator && multipage ? documents.page_prefix + "1.html" : documents.single);
  job.body_document = documents.Body(multipage, navigator);
}

void RaiseFilterErrors(const engine::TfrxCustomExportFilter& filter) {
  if (!filter.Errors.empty()) throw std::runtime_error(filter.Errors.front());
}

std::string FileNamePart(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderPart(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The layered filter writes one file per page even for a single document; the pages are joined
// into the document the index page names, so that a single document, the printable page and
// the navigator's all-pages view show every page. Only the last page file carries the whole
// style sheet, which thus ends the joined document; a print call is kept once, at the end.
void JoinLayeredPages(const std::vector<std::string>& files, const std::string& target) {
  static const std::string kPrint = "<script language=\"javascript\" type=\"text/javascript\"> print();</script>";
  std::string joined;
  for (const std::string& file : files) {
    const std::string name = FileNamePart(file);
    const bool page_file = name.starts_with("index.") && name.ends_with(".html") && name.size() > 11 &&
                           name.find_first_not_of("0123456789", 6) == name.size() - 5;
    if (!page_file) continue;
    const std::optional<std::string> text = ReadWholeFile(file);
    if (!text) throw std::runtime_error("cannot read " + file);
    joined += *text;
  }
  bool printed = false;
  for (size_t at = joined.find(kPrint); at != std::string::npos; at = joined.find(kPrint, at)) {
    joined.erase(at, kPrint.size());
    printed = true;
  }
  if (printed) joined += kPrint;
  if (!WriteWholeFile(target, joined)) throw std::runtime_error("cannot write " + target);
}

}  // namespace

void ExportHtmlTable(TfrxExportJob& job) {
  const TfrxExportSettings& s = job.settings;
  engine::TfrxHTMLExport filter;
  filter.ShowProgress = false;
  filter.AbsLinks = true;
  filter.Server = true;
  filter.PageNumbers = s.page_range;
  filter.FixedWidth = s.fixed_width;
  filter.PicsInSameFolder = s.pics_in_same_folder;
  filter.Multipage = job.html.multipage;
  filter.Navigator = job.html.navigator;
  filter.PictureType = TablePictureType(s.picture_format);
  filter.ExportPictures = s.export_pictures;
  filter.ExportStyles = s.html_export_styles;
  filter.Background = s.background;
  filter.UseFileCache = s.use_file_cache;
  filter.ReportPath = job.html.reports_path;
  filter.URLTarget = s.url_target;
  filter.UseTemplates = true;
  if (job.html.print) {
    filter.Print = true;
    filter.Navigator = false;
    filter.Multipage = false;
  }
  const ResultDocuments documents = TableResultDocuments(FileNamePart(job.file_name), filter.PicsInSameFolder);
  InstallCallbacks(filter, job, documents, false);
  filter.FileName = job.file_name;
  // The filter reads the report's name and file name for the title; it changes nothing else.
  filter.Report = const_cast<engine::TfrxReport*>(&job.report);
  engine::ExportPages(job.report.PreparedPages(), filter);
  RaiseFilterErrors(filter);
  if (job.report_title.empty()) job.report_title = filter.ReportTitle();
  NameResult(job, documents, filter.Navigator, filter.Multipage);
}

void ExportHtmlLayered(TfrxExportJob& job) {
  engine::TfrxHTML5DivExport filter;
  filter.ShowProgress = false;
  filter.Server = true;
  filter.PageNumbers = job.settings.page_range;
  filter.MultiPage = job.html.multipage;
  filter.Navigation = job.html.navigator;
  filter.PictureFormat = LayeredPictureFormat(job.settings.picture_format);
  filter.UseFileCache = job.settings.use_file_cache;
  filter.UseTemplates = true;
  if (job.html.print) {
    filter.Print = true;
    filter.Navigation = false;
    filter.MultiPage = false;
  }
  const ResultDocuments documents = LayeredResultDocuments(FileNamePart(job.file_name));
  InstallCallbacks(filter, job, documents, !filter.MultiPage);
  filter.FileName = job.file_name;
  filter.Report = const_cast<engine::TfrxReport*>(&job.report);
  engine::ExportPages(job.report.PreparedPages(), filter);
  RaiseFilterErrors(filter);
  if (job.report_title.empty()) job.report_title = filter.ReportTitle();
  if (!filter.MultiPage) {
    JoinLayeredPages(filter.Files, FolderPart(job.file_name) + documents.Body(false, filter.Navigation));
  }
  NameResult(job, documents, filter.Navigation, filter.MultiPage);
}

}  // namespace rs
