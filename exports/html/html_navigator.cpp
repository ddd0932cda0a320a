/*
 * Builds the stand-alone navigator page, the two-frame set that holds it, and the encoded report
 * name the navigator sends back to the server. The navigator's script keeps the current page and
 * points the frame named mainFrame either at prefix+N.html or at an anchor in prefix+main.html.
 * BuiltInFrameSet creates that mainFrame below topFrame, so both functions must agree on frame
 * names and file names. Values placed in script literals pass through JsString, and values placed
 * in HTML pass through HtmlEscape.
 */
#include "exports/html/html_navigator.h"

#include <cctype>
#include <cstdio>

#include "exports/html/html_text.h"

namespace rs::engine {
namespace {

// A value inside a JavaScript string literal in double quotes inside an HTML script element.
std::string JsString(const std::string& text) {
  // Backslash and both quotes get a backslash, while control bytes and <, >, & become \xNN, so a
  // value can close neither the literal nor the script element. For example, a"b<c becomes
  // a\"b\x3cc. Bytes from 0x80 up pass unchanged, which keeps UTF-8 intact.
  std::string out;
  for (unsigned char c : text) {
    if (c == '\\' || c == '"' || c == '\'') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == '<' || c == '>' || c == '&') {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

std::string HtmlNavReportName(const std::string& file_name, const std::string& report_path) {
  std::string name = file_name;
  // The prefix is cut only when the name starts with it byte for byte; an empty report_path leaves
  // the name whole.
  if (!report_path.empty() && name.compare(0, report_path.size(), report_path) == 0) name.erase(0, report_path.size());
  std::string out;
  for (unsigned char c : name) {
    // The c < 0x80 test stops a locale-dependent isalnum from passing non-ASCII bytes, so every
    // UTF-8 byte is encoded. For example, "sales/q1 é.fr3" becomes "sales%2Fq1%20%C3%A9%2Efr3".
    if (std::isalnum(c) && c < 0x80) {
      out += static_cast<char>(c);
    } else {
      // Four bytes hold "%XX" and the terminator, since c is below 256.
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  return out;
}

std::string BuiltInNavigatorPage(const HtmlNavigatorSettings& s) {
  const std::string pages = std::to_string(s.total_pages);
  // With no refresh link, the frame set reloads through the server's result query with the report
  // name and multipage flag; otherwise the whole frame set goes to the given link.
  const std::string refresh =
      s.refresh_link.empty()
          ? "parent.location = \"result?report=\" + frRepName + \"&multipage=\" + frMultipage;"
          : "parent.location = \"" + JsString(s.refresh_link) + "\";";
  // With no print link, the report frame is focused and printed in place; otherwise the whole
  // frame set goes to the link.
  const std::string print = s.print_link.empty() ? "parent.mainFrame.focus(); parent.mainFrame.print();"
                                                 : "parent.location = \"" + JsString(s.print_link) + "\";";
  // DoPage ignores input that is not a number or lies outside 1..total_pages, and it disables the
  // first/prev or next/last buttons at either end. In single-document mode it relies on PageN
  // anchors in main.html.
  return std::string(
             "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\r\n"
             "<html><head>\r\n"
             "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n"
             "<meta name=Generator content=\"VivoRedevo HTML export\">\r\n"
             "<style type=\"text/css\"><!--\r\n"
             "body {margin: 0; padding: 3px; background: #eef0f3;}\r\n"
             ".nav {font: 12px Tahoma, Arial, sans-serif;}\r\n"
             ".nav input {font: 12px Tahoma, Arial, sans-serif;}\r\n"
             "--></style>\r\n"
             "<script language=\"javascript\" type=\"text/javascript\">\r\n"
             "var frCurPage = 1;\r\n"
             "var frPgCnt = ") +
         pages +
         ";\r\n"
         "var frRepName = \"" +
         JsString(s.report_name) +
         "\";\r\n"
         "var frMultipage = \"" +
         (s.multipage ? "1" : "0") +
         "\";\r\n"
         "var frPrefix = \"" +
         JsString(s.prefix) +
         "\";\r\n"
         "function DoPage(PgN) {\r\n"
         "  if (isNaN(PgN) || PgN < 1 || PgN > frPgCnt) return;\r\n"
         "  frCurPage = PgN;\r\n"
         "  if (frMultipage == \"1\") parent.mainFrame.location = frPrefix + PgN + \".html\";\r\n"
         "  else parent.mainFrame.location = frPrefix + \"main.html#PageN\" + PgN;\r\n"
         "  var f = document.PgForm;\r\n"
         "  f.PgEdit.value = PgN;\r\n"
         "  f.bFirst.disabled = f.bPrev.disabled = PgN == 1;\r\n"
         "  f.bNext.disabled = f.bLast.disabled = PgN == frPgCnt;\r\n"
         "}\r\n"
         "function RefreshRep() { " +
         refresh +
         " }\r\n"
         "function PrintRep() { " +
         print +
         " }\r\n"
         "</script></head>\r\n"
         "<body onload=\"DoPage(1)\">\r\n"
         "<form name=\"PgForm\" onsubmit=\"DoPage(parseInt(document.PgForm.PgEdit.value, 10)); return false;\">\r\n"
         "<table class=\"nav\" cellspacing=\"0\" cellpadding=\"2\"><tr>\r\n"
         "<td><input type=\"button\" name=\"bFirst\" value=\"First\" onclick=\"DoPage(1)\"></td>\r\n"
         "<td><input type=\"button\" name=\"bPrev\" value=\"Prev\" onclick=\"DoPage(frCurPage - 1)\"></td>\r\n"
         "<td><input type=\"text\" name=\"PgEdit\" value=\"1\" size=\"4\"></td>\r\n"
         "<td><input type=\"button\" name=\"bNext\" value=\"Next\" onclick=\"DoPage(frCurPage + 1)\"></td>\r\n"
         "<td><input type=\"button\" name=\"bLast\" value=\"Last\" onclick=\"DoPage(frPgCnt)\"></td>\r\n"
         "<td>&nbsp;Total pages: " +
         pages +
         "</td>\r\n"
         "<td>&nbsp;<input type=\"button\" value=\"Refresh\" onclick=\"RefreshRep()\"></td>\r\n"
         "<td><input type=\"button\" value=\"Print\" onclick=\"PrintRep()\"></td>\r\n"
         "</tr></table></form>\r\n"
         "</body></html>\r\n";
}

std::string BuiltInFrameSet(const std::string& title, const std::string& frame_prefix, bool multipage) {
  // The prefix is escaped once and shared by both src attributes, so it must end where a file name
  // can follow directly; "report.files/" gives report.files/nav.html. The report frame opens
  // 1.html when multipage and main.html otherwise, matching DoPage's paths.
  const std::string prefix = HtmlEscape(frame_prefix);
  return "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Frameset//EN\" \"http://www.w3.org/TR/html4/frameset.dtd\">\r\n"
         "<html><head>\r\n"
         "<title>" +
         HtmlEscape(title) +
         "</title>\r\n"
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n"
         "<script language=\"javascript\" type=\"text/javascript\"> </script></head>\r\n"
         "<frameset rows=\"32,*\" cols=\"*\">\r\n"
         "<frame name=\"topFrame\" src=\"" +
         prefix +
         "nav.html\" noresize scrolling=\"no\">\r\n"
         "<frame name=\"mainFrame\" src=\"" +
         prefix + (multipage ? "1.html" : "main.html") +
         "\">\r\n"
         "</frameset>\r\n"
         "</html>\r\n";
}

}  // namespace rs::engine
