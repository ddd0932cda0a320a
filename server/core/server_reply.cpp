// The answer side of the connection worker: status decision, header lines, body, compression.
#include <sys/stat.h>

#include "platform/file_system.h"
#include "platform/local_time.h"
#include "server/admin/server_log.h"
#include "server/core/config.h"
#include "server/core/content_type.h"
#include "server/core/file_digests.h"
#include "server/core/small_files.h"
#include "server/core/gzip.h"
#include "platform/bytes/md5.h"
#include "server/core/path_rules.h"
#include "server/core/public_message.h"
#include "server/core/server_data.h"
#include "server/core/server_session.h"
#include "platform/text/xml_escape.h"
#include "platform/text/ascii_case.h"
#include "server/reports/result_pages.h"
#include "server/sessions/session_manager.h"
#include "server/web/server_template.h"
#include "server/web/ssi_stream.h"

namespace rs {
namespace {

// Returns the extension with its dot, in lower case, or empty when the last dot lies before the
// last '/'. Only '/' counts as a folder separator here. Example: "a/b.HTML" gives ".html", and
// "v2.d/read" gives empty.
std::string ExtensionOf(const std::string& name) {
  size_t slash = name.rfind('/');
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return LowerAscii(name.substr(dot));
}

// Only these four extensions go through the SSI stream in PrepareBody. Any case matches, because
// ExtensionOf lowercases.
bool IsSSIFile(const std::string& name) {
  const std::string e = ExtensionOf(name);
  return e == ".htm" || e == ".html" || e == ".shtm" || e == ".shtml";
}

// A file inside a session folder is report output: data, never a page with directives.
bool InSessionFolder(const std::string& name) {
  // Leading slashes and backslashes are skipped, so "/abc/x" tests "abc". A name with no separator
  // after its first part is a file at the root and is never in a session folder.
  const size_t start = name.find_first_not_of("/\\");
  if (start == std::string::npos) return false;
  const size_t end = name.find_first_of("/\\", start);
  return end != std::string::npos && IsSessionIdText(std::string_view(name).substr(start, end - start));
}

// One stat() per name: kind, size and time of the answered file.
struct FileFacts {
  bool is_file = false;
  bool is_folder = false;
  int64_t size = 0;
  std::chrono::system_clock::time_point modified;
};

// A failing stat leaves every fact false or zero, so a missing path reads as neither file nor
// folder. Only whole seconds of the modification time are kept.
FileFacts Inspect(const std::string& path) {
  FileFacts facts;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return facts;
  facts.is_file = S_ISREG(st.st_mode);
  facts.is_folder = S_ISDIR(st.st_mode);
  facts.size = static_cast<int64_t>(st.st_size);
  facts.modified = std::chrono::system_clock::time_point(std::chrono::seconds(st.st_mtim.tv_sec));
  return facts;
}

// Fills the named page template's ERROR variable. Callers pass text that is already HTML-escaped.
std::string Template(const char* name, const std::string& error) {
  TfrxServerTemplate page;
  page.SetTemplate(name);
  page.Variables().AddVariable("ERROR", error);
  page.Prepare();
  return page.Text();
}

// These are the titles for the default error page in ErrorBody; any other status gets "Error".
const char* StatusTitle(int status) {
  switch (status) {
    case 400: return "Bad Request";
    case 408: return "Request Timeout";
    case 413: return "Content Too Large";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return "Error";
  }
}

}  // namespace

void TfrxServerSession::ResolveFile() {
  const std::string& root = context_->base_path;
  // A file name ends at a NUL byte: "index.html%00.png" would open index.html and type it as PNG.
  if (name_.find('\0') != std::string::npos) {
    error_code_ = 404;
    return;
  }
  // An empty name, the site root, answers with the main document.
  if (name_.empty()) name_ = context_->main_document;
  // Names ending in "/" skip the kept-file store. On a hit, status, size and date come from the
  // store and no file is opened.
  if (!name_.ends_with("/") && TakeKeptFile(root + name_)) return;
  // Opened here and read by PrepareBody: one look-up of the name serves both.
  file_ = name_.ends_with("/") ? OpenedFile() : OpenedFile::Open(root + name_);
  // Example: "docs", when it is a folder, becomes "docs/" plus the main document, and "docs/" gets
  // the main document appended. That index name is tried once, with no further folder step.
  if (!file_.IsFile() && (name_.ends_with("/") || file_.IsFolder())) {
    // A folder answers with its index document.
    name_ += name_.ends_with("/") ? context_->main_document : "/" + context_->main_document;
    if (TakeKeptFile(root + name_)) return;
    file_ = OpenedFile::Open(root + name_);
  }
  // Anything still not a regular file, including a folder with no index document, is a 404.
  error_code_ = file_.IsFile() ? 200 : 404;
  if (file_.IsFile()) {
    size_ = file_.Size();
    file_date_ = file_.Modified();
  }
}

// A small file answered before: one stat shows whether the bytes kept are still its bytes.
bool TfrxServerSession::TakeKeptFile(const std::string& path) {
  // Without a small-file store, or when the path cannot be stamped, the caller opens the file
  // itself.
  if (!context_->small_files) return false;
  const std::optional<FileStamp> stamp = TfrxSmallFiles::StampOf(path);
  if (!stamp) return false;
  kept_body_ = context_->small_files->Find(path, *stamp);
  if (!kept_body_) return false;
  // The stamp is kept so PrepareBody can hand it to the digest store without another stat.
  kept_stamp_ = *stamp;
  error_code_ = 200;
  size_ = stamp->size;
  file_date_ = ModifiedSecond(*stamp);
  return true;
}

// A report's result: a redirect to the result file, or for the HTML formats the page itself.
// Without a document the status stays open (500 with the report's message).
void TfrxServerSession::ResolveReportResult() {
  // With no result page, the status stays 0 and MakeReplyHeader turns it into a 500 carrying the
  // report's message.
  if (result_page_.empty()) return;
  // Only sfHTM and sfHTMD outside a dialog are answered inline, through the index page built in
  // PrepareBody. Other formats and dialog steps redirect to the result file.
  const bool html = (format_ == sfHTM || format_ == sfHTMD) && !dialog_;
  const FileFacts facts = Inspect(context_->base_path + RootRelative(result_page_));
  // A result file that does not exist also leaves the status at 0.
  if (!facts.is_file) return;
  if (html) {
    error_code_ = 200;
    size_ = facts.size;
  } else {
    error_code_ = 301;
    redirect_ = true;
  }
}

void TfrxServerSession::MakeReplyHeader() {
  // Data built during parsing, such as metrics, a variable or a print page, always answers 200,
  // whatever status was set before.
  if (!return_data_.empty()) error_code_ = 200;
  // A status set while parsing skips this step. The checks run in this order so that a name
  // escaping the root is refused before authentication or any file look-up.
  if (error_code_ == 0) {
    if (EscapesRoot(name_)) {
      error_code_ = 403;
    } else if (auth_needed_) {
      error_code_ = 401;
    } else if (is_report_) {
      ResolveReportResult();
    } else {
      ResolveFile();
    }
  }
  if (error_code_ == 0) error_code_ = 500;  // a report run without a document: its message says why
  if (TfrxSessionManager* sessions = GlobalSessionManager()) {
    // A fetch from a session folder keeps that folder alive while it lasts.
    if (NamesSessionFolder(name_)) Enlist();
    // Only an enlisted session has its last served name recorded by the session manager.
    if (enlisted_) sessions->SetFileName(session_id_, name_);
  }
  // The type follows the name's extension unless the report run set one. Returned data with no
  // known type is sent as HTML.
  if (mime_type_.empty()) mime_type_ = MimeTypeOf(ExtensionOf(name_));
  if (!return_data_.empty() && mime_type_.empty()) mime_type_ = "text/html";
  if (data_) {
    data_->HTTPVer = http_version_;
    data_->ErrorCode = error_code_;
  }
}

bool TfrxServerSession::CanCompress(const std::string& name) const {
  const std::string e = ExtensionOf(name);
  if (user_agent_.find("MSIE") != std::string::npos)
    return (e == ".htm" || e == ".html" || e == ".shtm" || e == ".shtml" || e == ".css" || e == ".txt" ||
            e == ".bmp") &&
           size_ > 4096;
  return !(e == ".jpg" || e == ".jpeg" || e == ".gif" || e == ".png" || e == ".ods" || e == ".odt" ||
           e == ".zip" || e == ".rar");
}

std::string TfrxServerSession::PrepareBody() {
  // Data built during parsing is the whole body.
  if (!return_data_.empty()) return return_data_;
  // An HTML report result answers with an index page that wraps the result document. A name
  // containing "form" is read as a file below instead.
  if (is_report_ && (format_ == sfHTM || format_ == sfHTMD) && !dialog_ && name_.find("form") == std::string::npos)
    return ResultIndexPage(report_title_, session_id_,
                           body_document_.empty() ? engine::ResultDocuments().Body(multipage_, page_navigator_) : body_document_);
  // Kept or opened by ResolveFile; a report's result is read by name.
  const bool opened = file_.IsFile();
  const std::string path = context_->base_path + name_;
  std::optional<std::string> bytes;
  // Kept bytes take precedence over the opened file. A report result, which ResolveFile never
  // opened, is read by its path.
  if (kept_body_) bytes = *kept_body_;
  else bytes = opened ? file_.ReadAll() : ReadWholeFile(path);
  if (!bytes) throw std::runtime_error("cannot read " + name_);
  // Only bytes read from an opened file are offered to the store, together with the stamp of that
  // same open.
  if (opened && context_->small_files) context_->small_files->Keep(path, file_.Stamp(), *bytes);
  // Non-SSI files and session-folder output go out unchanged, and only then is body_stamp_ set.
  // SSI output differs from the file's bytes, so it gets no stamp for the digest store.
  if (!IsSSIFile(name_) || InSessionFolder(name_)) {
    if (opened || kept_body_) body_stamp_ = opened ? file_.Stamp() : kept_stamp_;
    return std::move(*bytes);
  }
  // The reports list and the statistic figures become variables before the directives expand.
  SetReportsListVariables();
  PublishStatisticFigures();
  TfrxSSIStream ssi;
  ssi.BasePath = context_->base_path;
  // An empty static set is used when there is no variables hook, so Variables is never null.
  static const TfrxServerVariables kNoVariables;
  ssi.Variables = context_->hooks.variables ? context_->hooks.variables : &kNoVariables;
  ssi.LocalVariables = &local_variables_;
  ssi.Content() = std::move(*bytes);
  ssi.Prepare();
  return std::move(ssi.Content());
}

HttpReply TfrxServerSession::BuildReply() {
  const std::string message = report_message_.empty() ? error_message_ : report_message_;
  std::string body;
  bool compressed = false;
  // If building the body fails, the failure is logged and the answer becomes a 500, so everything
  // below describes the error.
  if (error_code_ == 200) {
    try {
      body = PrepareBody();
    } catch (const std::exception& e) {
      LogError(std::string("error prepare output result ") + e.what());
      error_code_ = 500;
    }
  }
  // In-process requests are never compressed. Packing changes the bytes, so the stamp is dropped
  // and the digest is taken from the packed body. If packing fails, the plain body is sent.
  if (error_code_ == 200 && gzip_ && !data_ && CanCompress(name_)) {
    try {
      body = GzipCompress(body, name_);
      compressed = true;
      body_stamp_.reset();
    } catch (const std::exception& e) {
      LogError(std::string("GZIP pack error. ") + e.what());
    }
  }
  // The client learns what went wrong, not where the server keeps its files or its database.
  const std::string reason = ReasonFor(error_code_, PublicErrorText(message, SiteFolder()));
  const std::string status_line = StatusLine(http_version_, error_code_, reason);
  std::vector<HeaderLine> lines;
  if (reason.empty()) {
    ReplyFacts facts;
    facts.status = error_code_;
    facts.mime_type = mime_type_;
    facts.export_redirect = is_export_redirect_ && error_code_ == 200;
    facts.file_name = name_;
    facts.no_cache_header = context_->no_cache_header;
    facts.redirect = redirect_;
    facts.file_date = file_date_;
    facts.gzip = compressed;
    if (redirect_) facts.location = ResultLocation(report_name_, dialog_session_id_, result_page_, session_id_);
    facts.is_report = is_report_;
    facts.session_id = dialog_session_id_.empty() ? session_id_ : dialog_session_id_;
    facts.record_fields = data_ != nullptr;
    lines = StandardHeaderLines(facts);
    // ResetRequest does not clear this flag, so it is cleared here once it has been used.
    if (facts.export_redirect) is_export_redirect_ = false;
  }
  if (data_) {
    // The in-process record takes the file date as both the last-modified and the expiry time.
    data_->LastMod = file_date_;
    data_->Expires = file_date_;
    data_->FileName = name_;
  }
  if (error_code_ == 200) {
    AppendOkLines(lines, body);
    return Finish(status_line, lines, std::move(body));
  }
  // Error answers are always HTML. ErrorBody runs after these lines so it can add WWW-Authenticate
  // lines, and the length is taken from the finished body.
  lines.push_back({"Content-type: text/html", "Content-type", "text/html"});
  if (error_code_ == 503 && retry_after_ > 0)
    lines.push_back({"Retry-After: " + std::to_string(retry_after_), "Retry-After", std::to_string(retry_after_)});
  body = ErrorBody(lines);
  // ErrorBody may set keep_alive_ during a 401 conversation, so the Connection line is chosen only
  // after it has run.
  lines.push_back({keep_alive_ ? "Connection: Keep-Alive" : "Connection: Close", {}, {}});
  lines.push_back({"Content-length: " + std::to_string(body.size()), "Content-length", std::to_string(body.size())});
  return Finish(status_line, lines, std::move(body));
}

void TfrxServerSession::AppendOkLines(std::vector<HeaderLine>& lines, const std::string& body) {
  // Names and values apart only for the in-process record.
  const std::string length = std::to_string(body.size());
  // The length counts the body as sent, after any compression.
  lines.push_back({"Content-length: " + length, data_ ? "Content-length" : "", data_ ? length : ""});
  lines.push_back({keep_alive_ ? "Connection: Keep-Alive" : "Connection: Close", {}, {}});
  // With server.http.mic set, an unchanged file body takes its digest from the store, keyed by
  // path and stamp. Any other body is hashed with MD5 here.
  if (GlobalConfig().GetBool("server.http.mic")) {
    const std::string digest = body_stamp_ && context_->digests
                                   ? context_->digests->DigestOf(context_->base_path + name_, *body_stamp_, body)
                                   : Md5Hex(body);
    lines.push_back({"Content-MD5: " + digest, data_ ? "Content-MD5" : "", data_ ? digest : ""});
  }
  // The last token of a completed security-package conversation lets the client check the
  // server (mutual authentication).
  if (!auth_challenge_.empty()) lines.push_back({"WWW-Authenticate: " + auth_challenge_, {}, {}});
  lines.push_back({kPoweredBy, {}, {}});
  // Names containing "sid_" get one extra marker line.
  if (name_.find("sid_") != std::string::npos) lines.push_back({"VivoRedevo-container:frreport", {}, {}});
}

std::string TfrxServerSession::ErrorBody(std::vector<HeaderLine>& lines) {
  const std::string message = report_message_.empty() ? error_message_ : report_message_;
  // The log keeps the full text; the page gets the public one.
  const std::string site = SiteFolder();
  switch (error_code_) {
    case 404:
      // The log keeps the full report message. The page shows the escaped public text followed by
      // the configured server message.
      LogError(name_ + " document not found " + report_message_);
      return Template("error404", HtmlEscape(PublicErrorText(report_message_, site)) + "<br>" +
                                      GlobalConfig().ServerMessage());
    case 301:
    // Redirects and refusals carry no body.
    case 403:
      return {};
    case 401:
      // A challenge with no account yet means a package conversation is still going on. The token
      // goes back, and the connection stays open so the next step can arrive on it.
      if (!auth_challenge_.empty() && package_account_.empty()) {  // next step of a package conversation
        lines.push_back({"WWW-Authenticate: " + auth_challenge_, {}, {}});
        keep_alive_ = true;
      } else if (GlobalConfig().GetBool("server.security.winauth")) {
        for (const char* scheme : {"NTLM", "Negotiate", "Kerberos"})
          lines.push_back({std::string("WWW-Authenticate: ") + scheme, {}, {}});
        keep_alive_ = true;
      } else {
        const std::string value = std::string("Basic realm=\"") + kServerName + "\"";
        lines.push_back({"WWW-Authenticate: " + value, "WWW-Authenticate", value});
      }
      return {};
    case 500:
      LogError(message.empty() ? "unknown error" : message);
      return Template("error500", HtmlEscape(PublicErrorText(message, site)));
    default:
      LogError(std::string(StatusTitle(error_code_)) + (message.empty() ? "" : ": " + message));
      return std::string("<html><body><h1>") + StatusTitle(error_code_) + "</h1><p>" +
             HtmlEscape(PublicErrorText(message, site)) + "</p></body></html>";
  }
}

HttpReply TfrxServerSession::Finish(const std::string& status_line, const std::vector<HeaderLine>& lines,
                                    std::string body) {
  HttpReply reply;
  reply.status = error_code_;
  // The reservation covers the status line, its CRLF and the closing blank line (4 bytes), plus
  // each header line and its CRLF. Example: a 15-byte status line and two 20-byte lines reserve 63
  // bytes.
  size_t length = status_line.size() + 4;
  for (const HeaderLine& line : lines) length += line.text.size() + 2;
  reply.header_text.reserve(length);
  reply.header_text += status_line;
  reply.header_text += "\r\n";
  for (const HeaderLine& line : lines) {
    reply.header_text += line.text;
    reply.header_text += "\r\n";
    // Only lines that carry a separate name go into the in-process record, written as name=value.
    if (data_ && !line.name.empty()) data_->OutParams.push_back(line.name + "=" + line.value);
  }
  reply.header_text += "\r\n";
  // Only an error answer, such as a 401 authentication step, can keep the connection open. After a
  // 200 answer the socket loop always ends the connection.
  reply.keep_alive = keep_alive_ && error_code_ != 200;
  // A HEAD answer keeps all its header lines, including the length of the body it leaves out.
  if (!head_only_) reply.body = std::move(body);
  return reply;
}

HttpReply TfrxServerSession::AnswerUnreadable(int status, const std::string& message) {
  // Resetting first drops whatever a half-parsed request set, so only the given status and message
  // shape the answer.
  ResetRequest();
  error_code_ = status;
  error_message_ = message;
  // A request whose head could not be read has no version, so the status line uses HTTP/1.1.
  if (http_version_.empty()) http_version_ = "HTTP/1.1";
  return BuildReply();
}

}  // namespace rs
