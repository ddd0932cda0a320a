#include "server/reports/result_pages.h"

#include "platform/text/xml_escape.h"
#include "server/core/config.h"
#include "server/core/text_escape.h"
#include "server/web/server_template.h"

namespace rs {
namespace {

constexpr const char* kDivider = "<div class=\"td divider\">&nbsp;</div>";

// The script call that loads page `page` (a number, or a script expression between quotes) of
// the result.
std::string RequestPage(const std::string& pages, const std::string& page) {
  return "frRequestServer('" + pages + page + ".html')";
}

std::string Disabled(bool disabled) { return disabled ? "disabled=disabled" : ""; }

std::string PageButtons(const std::string& pages, int current, int total) {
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

// A printer with a status light, in the toolbar's colour; inline, so the index template needs no
// rule for a button that only some servers show.
constexpr const char* kServerPrintIcon =
    "data:image/svg+xml;base64,PHN2ZyB4bWxucz0naHR0cDovL3d3dy53My5vcmcvMjAwMC9zdmcnIHZpZXdCb3g9JzAgMCAyNCAyNCcgZmlsbD0nbm9uZScgc3Ryb2tlPScjZjRmNmY5JyBzdHJva2Utd2lkdGg9JzInIHN0cm9rZS1saW5lam9pbj0ncm91bmQnPjxwYXRoIGQ9J003IDlWM2gxMHY2TTcgMTdINHYtN2gxNnY3aC0zTTcgMTRoMTB2N0g3eicvPjxjaXJjbGUgY3g9JzE3JyBjeT0nMTIuNScgcj0nMScgZmlsbD0nI2Y0ZjZmOScvPjxwYXRoIGQ9J00xMCAxNy41aDQnIHN0cm9rZS1saW5lY2FwPSdyb3VuZCcvPjwvc3ZnPg==";

// Opens the page that prints this result on one of the server's printers (the cache holds the
// result under the session's identifier).
std::string ServerPrintButton(const std::string& session_id, const std::string& report_name) {
  const std::string target =
      "/result?report=" + PercentEncodeQueryValue(report_name) + "&prn=1&cacheid=" + PercentEncodeQueryValue(session_id);
  return std::string(kDivider) +
         "<ul class=\"td nav\"><li><input class=\"nav server_print_button\" type=\"button\" value=\"\" "
         "title=\"Print on the server\" style=\"background-image: url(" + std::string(kServerPrintIcon) +
         ")\" onclick=\"window.location='" + HtmlEscape(target) + "'\"/></li></ul>";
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
  if (total_pages > 1 && multipage) html += PageButtons("/" + session_id + "/" + page_prefix, current_page, total_pages);
  return html;
}

std::string ResultToolbar(const std::string& session_id, const std::string& page_prefix, int current_page,
                          int total_pages, bool multipage, bool navigator, const std::string& report_name) {
  if (!navigator) return {};
  TfrxServerTemplate page;
  page.SetTemplate("toolbar");
  std::string navigation = ToolbarNavigation(session_id, page_prefix, current_page, total_pages, multipage);
  if (!report_name.empty() && GlobalConfig().GetBool("server.http.allowprint"))
    navigation += ServerPrintButton(session_id, report_name);
  page.Variables().AddVariable("navigation", navigation);
  page.Variables().AddVariable("reportid", "<input type=\"hidden\" name=\"object\" value=\"" + session_id + "\"/>");
  return Expand(page);
}

engine::BrowserPages SessionBrowserPages(const std::string& session_id, const std::string& reports_path,
                                         const std::string& report_name) {
  engine::BrowserPages pages;
  pages.reports_path = reports_path;
  pages.index_page = [session_id](const std::string& title, const std::string& body_document) {
    return ResultIndexPage(title, session_id, body_document);
  };
  pages.toolbar = [session_id, report_name](const std::string& page_prefix, int page, int total, bool multipage,
                                            bool navigator) {
    return ResultToolbar(session_id, page_prefix, page, total, multipage, navigator, report_name);
  };
  return pages;
}

}  // namespace rs
