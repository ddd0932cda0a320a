/*
 * Builds the status line and the standard header lines of an answer from plain values. ReasonFor
 * supplies the reason text that StatusLine appends after the code. StandardHeaderLines appends its
 * lines in a fixed order, each made by Line, which fills the recorded name and value only when
 * record_fields is set.
 */
#include "server/core/reply_header.h"

#include "server/core/http_date.h"
#include "server/core/text_escape.h"

namespace rs {
namespace {

// blank chooses ": " or ":". Last-Modified and Expires pass false, so their dates follow the colon
// directly.
HeaderLine Line(bool record, std::string_view name, std::string_view value, bool blank = true) {
  HeaderLine line;
  line.text.reserve(name.size() + 2 + value.size());
  line.text.append(name).append(blank ? ": " : ":").append(value);
  if (record) {
    line.name = name;
    line.value = value;
  }
  return line;
}

// The last path component; the whole name when it has no "/" or ends in one.
std::string BaseName(const std::string& name) {
  size_t slash = name.rfind('/');
  if (slash == std::string::npos || slash + 1 == name.size()) return name;
  return name.substr(slash + 1);
}

}  // namespace

std::string ReasonFor(int status, const std::string& report_message) {
  switch (status) {
    case 400: return " Bad Request";
    case 401: return " Unauthorized";
    case 403: return " Forbidden";
    case 408: return " Request Timeout";
    case 413: return " Content Too Large";
    case 429: return " Too Many Requests";
    case 431: return " Request Header Fields Too Large";
    case 501: return " Not Implemented";
    case 503: return " Service Unavailable";
    case 505: return " HTTP Version Not Supported";
    case 500: {
      // A 500 without a report message gets no reason text, so the status line ends right after
      // the code.
      if (report_message.empty()) return {};
      std::string reason = " ";
      reason += BlankControlChars(report_message);
      return reason;
    }
    default: return {};
  }
}

std::string StatusLine(const std::string& http_version, int status, const std::string& reason) {
  // An empty version falls back to HTTP/1.0, so ("", 404, " Not Found") gives "HTTP/1.0 404 Not
  // Found".
  return (http_version.empty() ? std::string("HTTP/1.0") : http_version) + " " + std::to_string(status) + reason;
}

std::vector<HeaderLine> StandardHeaderLines(const ReplyFacts& f) {
  std::vector<HeaderLine> lines;
  lines.reserve(16);  // these and the lines the answer adds
  lines.push_back(Line(f.record_fields, "Server", kServerName));
  // Only status 200 gets a Content-type line.
  if (f.status == 200) lines.push_back(Line(f.record_fields, "Content-type", f.mime_type));
  if (f.status == 200 && f.export_redirect) {
    // Only the last component of the name is sent. Double quotes become single quotes so the
    // quoted value cannot end early: out/r"1.pdf yields filename="r'1.pdf".
    std::string file = BlankControlChars(BaseName(f.file_name));
    for (char& c : file)
      if (c == '"') c = '\'';
    lines.push_back(Line(f.record_fields, "Content-Disposition", "inline; filename=\"" + file + "\""));
  }
  // Redirects get no cache lines even when no_cache_header is set.
  if (f.no_cache_header && !f.redirect) {
    lines.push_back(Line(f.record_fields, "Cache-Control", "must-revalidate, max-age=0"));
    lines.push_back(Line(f.record_fields, "Pragma", "no-cache"));
  }
  lines.push_back(Line(f.record_fields, "Accept-ranges", "none"));
  lines.push_back(Line(f.record_fields, "Last-Modified", HttpDate(f.file_date), false));
  lines.push_back(Line(f.record_fields, "Expires", HttpDate(f.file_date), false));
  if (f.gzip) lines.push_back(Line(f.record_fields, "Content-Encoding", "gzip"));
  if (f.redirect) lines.push_back(Line(f.record_fields, "Location", f.location));
  if (f.is_report) lines.push_back(Line(f.record_fields, "SessionId", f.session_id));
  return lines;
}

// Without a dialog session id the page goes under export_redirect and cacheid takes session_id;
// otherwise dialog_redirect and the dialog id are used. For example, report "r", page "p" and
// session "s" give result?report=r&export_redirect=p&cacheid=s.
std::string ResultLocation(const std::string& report_name, const std::string& dialog_session_id,
                           const std::string& result_page, const std::string& session_id) {
  // Each value is encoded on its own: encoding the joined text would leave a "&" or "+" of a report
  // name to be read as a separator or a blank.
  return "result?report=" + PercentEncodeQueryValue(report_name) +
         (dialog_session_id.empty() ? "&export_redirect=" : "&dialog_redirect=") +
         PercentEncodeQueryValue(result_page) + "&cacheid=" +
         PercentEncodeQueryValue(dialog_session_id.empty() ? session_id : dialog_session_id);
}

}  // namespace rs
