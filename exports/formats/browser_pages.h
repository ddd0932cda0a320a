// An HTML result shown in the browser by a host (the report server): where the two HTML writers
// put its documents, and the pages the host wraps around them.
//
// The host's index page frames one document of the result (the first page, all pages behind a
// navigator, or the single document); the writers put the host's toolbar at the top of each page
// document. Both are the host's templates, so they come in as callbacks; the writers call them on
// the exporting thread.
#pragma once

#include <functional>
#include <string>

#include "engine/export/export_result.h"

namespace rs::engine {

// Where the documents of a result are, relative to the folder of the result file. With the
// default names (result file "index.html", pictures next to it) page N is "index.N.html" and all
// pages behind a navigator are "index.main.html"; the table writer puts them into "index.files/"
// when the pictures have their own folder, and the result file may have another name.
struct ResultDocuments {
  std::string page_prefix = "index.";  // page N is page_prefix + N + ".html"
  std::string single = "index.html";   // the whole result as one document

  // The document the index page shows: the first page (one file per page), all pages (behind a
  // navigator) or the single document.
  std::string Body(bool multipage, bool navigator) const;
};

// The table writer's documents for a result file named index_file.
ResultDocuments TableResultDocuments(const std::string& index_file, bool pics_in_same_folder);
// The layered writer's: its page files are always "index.N.html".
ResultDocuments LayeredResultDocuments(const std::string& index_file);

// Names in `result`, beside file_name, the document to answer with (the result file, or the first
// page when the pages went into files of their own and no index page frames them) and the one the
// host's index page frames.
void NameBrowserDocuments(const std::string& file_name, const ResultDocuments& documents, bool multipage,
                          bool navigator, ExportResult& result);

// What the host supplies. The title is the report's name; body_document and page_prefix are
// relative to the folder of the result file (see ResultDocuments).
struct BrowserPages {
  std::string reports_path;  // the host's reports folder, left out of report names it shows
  std::function<std::string(const std::string& title, const std::string& body_document)> index_page;
  std::function<std::string(const std::string& page_prefix, int page, int total_pages, bool multipage,
                            bool navigator)>
      toolbar;
};

// Installs the host's pages as the three template callbacks both HTML filters have: no navigator
// page of their own, the host's index page (whose title is kept in *title: it is the one the
// answer's index page shows) and the host's toolbar, only on the first page when the pages are
// joined into one document afterwards.
template <typename Filter>
void InstallBrowserPages(Filter& filter, const BrowserPages& host, const ResultDocuments& documents,
                         std::string* title, bool toolbar_on_first_page_only) {
  filter.OnGetNavTemplate = [](const std::string&, bool, bool, const std::string&, int, std::string& text) {
    text.clear();
  };
  filter.OnGetMainTemplate = [&host, documents, title](const std::string& main_title, const std::string&,
                                                       bool multipage, bool navigator, std::string& text) {
    *title = main_title;
    text = host.index_page(main_title, documents.Body(multipage, navigator));
  };
  filter.OnGetToolbarTemplate = [&host, documents, toolbar_on_first_page_only](int page, int total, bool multipage,
                                                                               bool navigator, std::string& text) {
    text = toolbar_on_first_page_only && page > 1
               ? std::string()
               : host.toolbar(documents.page_prefix, page, total, multipage, navigator);
  };
}

}  // namespace rs::engine
