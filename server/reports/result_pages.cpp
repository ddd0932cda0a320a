/*
 * Builds the HTML pieces of a report result shown in a browser. The index page and the toolbar are
 * each filled in from a server template ("index" and "toolbar"). The toolbar's navigation markup
 * is assembled here: Print and Refresh buttons, plus page buttons for multi-page results.
 * SessionBrowserPages bundles the index page and toolbar builders as callbacks bound to one
 * session id, so the exporter can ask for them per page.
 */
#include "server/reports/result_pages.h"

#include "platform/text/xml_escape.h"
#include "server/web/server_template.h"

namespace rs {
namespace {

constexpr const char* kDivider = "<div class=\"td divider\">&nbsp;</div>";

// The script call that loads page `page` (a number, or a script expression between quotes) of
// the result.
std::string RequestPage(const std::string& pages, const std::string& page) {
  // With pages "/abc/page" and page "3" this yields frRequestServer('/abc/page3.html').
  return "frRequestServer('" + pages + page + ".html')";
}

std::string Disabled(bool disabled) { return disabled ? "disabled=disabled" : ""; }

std::string PageButtons(const std::string& pages, int current, int total) {
  // On page 1 First and Previous are disabled, on the last page Next and Last, so Previous never
  // requests page 0 and Next never requests total + 1.
  const std::string first_off = Disabled(current == 1);
  const std::string last_off = Disabled(current == total);
  std::string html;
  html.append(kDivider)
      .append("<input class=\"td nav first_button\" type=\"button\" name=\"first\" value=\"\" ")
      .append(first_off)
      .append(" title=\"First\" onclick=\"")
      .append(RequestPage(pages, "1"))
      .append("\"/>");
  html.append(kDivider)
      .append("<input class=\"td nav prev_button\" type=\"button\" name=\"prev\" value=\"\" ")
      .append(first_off)
      .append(" title=\"Previous\" onclick=\"")
      .append(RequestPage(pages, std::to_string(current - 1)))
      .append("\"/>");
  html.append("<input class=\"td input center\" type=\"text\" name=\"page\" value=\"")
      .append(std::to_string(current))
      .append("\" size=\"4\" onchange=\"")
      .append(RequestPage(pages, "' + document.getElementById('FrReportPageN').value + '"))
      .append("\" title=\"Enter page\" id=\"FrReportPageN\"/><div class=\"td delim\">/</div>");
  html.append("<input class=\"td input center\" type=\"text\" value=\"")
      .append(std::to_string(total))
      .append("\" size=\"4\" readonly=\"readonly\" title=\"Total pages\"/>");
  html.append("<input class=\"td nav next_button\" type=\"button\" name=\"next\" value=\"\" ")
      .append(last_off)
      .append(" title=\"Next\" onclick=\"")
      .append(RequestPage(pages, std::to_string(current + 1)))
      .append("\"/>");
  html.append(kDivider)
      .append("<input class=\"td nav last_button\" type=\"button\" name=\"last\" value=\"\" ")
      .append(last_off)
      .append(" title=\"Last\" onclick=\"")
      .append(RequestPage(pages, std::to_string(total)))
      .append("\"/>");
  return html;
}

std::string Expand(TfrxServerTemplate& page) {
  page.Prepare();
  return page.Text();
}

}  // namespace

std::string ResultIndexPage(const std::string& title, const std::string& session_id, const std::string& body_document) {
  TfrxServerTemplate page;
  page.SetTemplate("index");
  page.Variables().AddVariable("TITLE", HtmlEscape(title));
  page.Variables().AddVariable("SESSION", session_id);
  // The body document is addressed under the session folder: session abc and body main.html give
  // /abc/main.html.
  page.Variables().AddVariable("INDEX", "/" + session_id + "/" + body_document);
  return Expand(page);
}

std::string ToolbarNavigation(const std::string& session_id, const std::string& page_prefix, int current_page,
                              int total_pages, bool multipage) {
  std::string html;
  html.append(kDivider)
      .append("<ul class=\"td nav\"><li><input class=\"nav print_button\" type=\"button\" value=\"\" "
              "title=\"Print\" onclick=\"window.open(window.location + '&print=1', '_blank')\"/></li></ul>");
  html.append(kDivider)
      .append("<ul class=\"td nav\"><li><input class=\"nav refresh_button\" type=\"button\" value=\"\" "
              "title=\"Refresh\" onclick=\"window.location.reload(true)\"/></li></ul>");
  // Page buttons appear only when the result has more than one page and is split into pages;
  // otherwise the toolbar has just Print and Refresh.
  if (total_pages > 1 && multipage) html += PageButtons("/" + session_id + "/" + page_prefix, current_page, total_pages);
  return html;
}

std::string ResultToolbar(const std::string& session_id, const std::string& page_prefix, int current_page,
                          int total_pages, bool multipage, bool navigator) {
  // Without the navigator there is no toolbar at all, not even Print and Refresh.
  if (!navigator) return {};
  TfrxServerTemplate page;
  page.SetTemplate("toolbar");
  page.Variables().AddVariable("navigation", ToolbarNavigation(session_id, page_prefix, current_page, total_pages, multipage));
  // The session id travels with the toolbar's form as the hidden field "object".
  page.Variables().AddVariable("reportid", "<input type=\"hidden\" name=\"object\" value=\"" + session_id + "\"/>");
  return Expand(page);
}

engine::BrowserPages SessionBrowserPages(const std::string& session_id, const std::string& reports_path) {
  engine::BrowserPages pages;
  pages.reports_path = reports_path;
  // Each callback captures the session id by value, so it stays valid after the caller's string is
  // gone.
  pages.index_page = [session_id](const std::string& title, const std::string& body_document) {
    return ResultIndexPage(title, session_id, body_document);
  };
  pages.toolbar = [session_id](const std::string& page_prefix, int page, int total, bool multipage, bool navigator) {
    return ResultToolbar(session_id, page_prefix, page, total, multipage, navigator);
  };
  return pages;
}

}  // namespace rs
