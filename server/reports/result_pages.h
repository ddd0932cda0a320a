// The pages that frame a report's HTML result in the browser: the index page (made from the
// `index` template) that shows the result document, and the toolbar (the `toolbar` template)
// that the HTML filters put at the top of each page document, with print, refresh and page
// navigation buttons.
//
// Pure functions over the templates folder; thread-safe.
#pragma once

#include <string>

namespace rs {

// Where the documents of a result are, relative to the session folder. With the default settings
// (result file "index.html", pictures next to it) page N is "index.N.html" and all pages behind
// a navigator are "index.main.html"; the table filter puts them into "index.files/" when the
// pictures have their own folder, and the result file may have another name.
struct ResultDocuments {
  std::string page_prefix = "index.";  // page N is page_prefix + N + ".html"
  std::string single = "index.html";   // the whole result as one document

  // The document the index page shows: the first page (one file per page), all pages (behind a
  // navigator) or the single document.
  std::string Body(bool multipage, bool navigator) const;
};

// The table filter's documents for a result file named index_file.
ResultDocuments TableResultDocuments(const std::string& index_file, bool pics_in_same_folder);
// The layered filter's: its page files are always "index.N.html".
ResultDocuments LayeredResultDocuments(const std::string& index_file);

// The index page for a result: the `index` template with TITLE (HTML-escaped), SESSION and
// INDEX ("/" + session + "/" + body_document). Empty without an index template file.
std::string ResultIndexPage(const std::string& title, const std::string& session_id, const std::string& body_document);

// The `navigation` variable of the toolbar: print and refresh buttons, and with more than one
// page and one file per page the first/previous/page number/next/last controls, which load
// "/" + session + "/" + page_prefix + N + ".html".
std::string ToolbarNavigation(const std::string& session_id, const std::string& page_prefix, int current_page,
                              int total_pages, bool multipage);

// The toolbar of one page document; empty when navigator is false or there is no toolbar
// template file.
std::string ResultToolbar(const std::string& session_id, const std::string& page_prefix, int current_page,
                          int total_pages, bool multipage, bool navigator);

}  // namespace rs
