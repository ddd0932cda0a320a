// The pages that frame a report's HTML result in the browser: the index page (made from the
// `index` template) that shows the result document, and the toolbar (the `toolbar` template)
// that the HTML filters put at the top of each page document, with print, refresh and page
// navigation buttons.
//
// Pure functions over the templates folder; thread-safe.
#pragma once

#include <string>

#include "exports/formats/browser_pages.h"

namespace rs {

// The index page for a result: the `index` template with TITLE (HTML-escaped), SESSION and
// INDEX ("/" + session + "/" + body_document). Empty without an index template file.
std::string ResultIndexPage(const std::string& title, const std::string& session_id, const std::string& body_document);

// The `navigation` variable of the toolbar: print and refresh buttons, and with more than one
// page and one file per page the first/previous/page number/next/last controls, which load
// "/" + session + "/" + page_prefix + N + ".html".
std::string ToolbarNavigation(const std::string& session_id, const std::string& page_prefix, int current_page,
                              int total_pages, bool multipage);

// The toolbar of one page document; empty when navigator is false or there is no toolbar
// template file. With a report name and server.http.allowprint on, it ends with a button that
// opens the page for printing the result on the server's printers.
std::string ResultToolbar(const std::string& session_id, const std::string& page_prefix, int current_page,
                          int total_pages, bool multipage, bool navigator, const std::string& report_name = "");

// The index page and toolbar of a session's HTML result, for the HTML writers; reports_path is
// left out of the report names they show.
engine::BrowserPages SessionBrowserPages(const std::string& session_id, const std::string& reports_path,
                                         const std::string& report_name = "");

}  // namespace rs
