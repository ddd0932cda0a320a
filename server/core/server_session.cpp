#include "server/core/server_session.h"

#include <sys/socket.h>
#include <sys/uio.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <thread>

#include "exports/formats/output_format.h"
#include "platform/file_names.h"
#include "platform/local_time.h"
#include "platform/socket_errors.h"
#include "platform/text/ascii_case.h"
#include "server/admin/metrics_page.h"
#include "server/admin/print_request.h"
#include "server/admin/report_metrics.h"
#include "server/admin/server_statistic.h"
#include "server/admin/reports_list.h"
#include "server/admin/server_log.h"
#include "server/admin/server_printer.h"
#include "server/core/authentication.h"
#include "server/core/config.h"
#include "server/core/http_date.h"
#include "server/core/path_rules.h"
#include "server/core/request_params.h"
#include "server/core/server_data.h"
#include "server/core/text_escape.h"
#include "server/core/url_decode.h"
#include "server/core/peer_closed.h"
#include "server/reports/report_queue.h"
#include "server/reports/report_request.h"
#include "server/sessions/server_cache.h"
#include "server/sessions/session_manager.h"

namespace rs {
namespace {

// The request target as a root-relative name: the leading "/" dropped, an absolute-form target
// ("http://host/x") reduced to its path.
std::string_view RelativeTarget(std::string_view target) {
  if (auto scheme = target.find("://"); scheme != std::string_view::npos && !target.starts_with("/")) {
    auto slash = target.find('/', scheme + 3);
    target = slash == std::string_view::npos ? std::string_view("/") : target.substr(slash);
  }
  if (target.starts_with("/")) target.remove_prefix(1);
  return target;
}

void Log(int level, const std::string& text) { LogLine(level, NowText() + "\t" + text); }

// Report variables a request may carry (server.reports.maxvariables); 0 leaves only the parser's
// own cap on parameters.
constexpr int64_t kDefaultMaxReportVariables = 2000;

}  // namespace

TfrxServerFormat FormatFromParam(const std::string& value) {
  const engine::OutputFormat* format = engine::OutputFormats::BuiltIn().ByRequestName(value);
  return format ? *format->code : sfHTMD;
}

TfrxServerSession::TfrxServerSession(std::shared_ptr<TfrxHttpContext> context, SocketFd socket,
                                     std::string remote_ip, std::string session_id)
    : context_(std::move(context)),
      socket_(std::move(socket)),
      remote_ip_(std::move(remote_ip)),
      session_id_(std::move(session_id)),
      file_date_(ZeroDate()) {}

TfrxServerSession::TfrxServerSession(std::shared_ptr<TfrxHttpContext> context, TfrxServerData* data,
                                     std::string session_id)
    : context_(std::move(context)), data_(data), session_id_(std::move(session_id)), file_date_(ZeroDate()) {}

void TfrxServerSession::RequestStop() {
  stop_ = true;
  std::lock_guard<std::mutex> guard(socket_lock_);
  if (socket_.valid()) ::shutdown(socket_.get(), SHUT_RDWR);  // wakes a blocked wait
}

void TfrxServerSession::CloseSocket() {
  std::lock_guard<std::mutex> guard(socket_lock_);
  socket_.Close();
}

void TfrxServerSession::LogError(const std::string& text) {
  Log(kErrorLog, remote_ip_ + "\t" + EscapeControlChars(text));
  if (TfrxServerLog* log = GlobalLog()) log->ErrorReached();
}

void TfrxServerSession::Enlist() {
  if (enlisted_) return;
  if (TfrxSessionManager* sessions = GlobalSessionManager()) sessions->AddSession(session_id_);
  enlisted_ = true;
}

void TfrxServerSession::Execute() {
  Enlist();
  if (data_) {
    if (TfrxServerLog* log = GlobalLog()) log->StatAddCurrentSession();
    RawRequest request;
    std::string body = std::move(data_->Stream);
    data_->Stream.clear();
    ReadResult read = SplitRequest(data_->Header, std::move(body), request);
    HttpReply reply;
    try {
      reply = read.outcome == ReadOutcome::kOk
                  ? Serve(request)
                  : AnswerUnreadable(read.outcome == ReadOutcome::kBodyTooLarge ? 413 : 400, read.error);
    } catch (const std::exception& e) {
      LogError(std::string("error prepare output result ") + e.what());
    }
    data_->RepHeader = reply.header_text;
    data_->Stream += reply.body;
    ReportSent(std::chrono::steady_clock::now(), false);  // handed over in memory: nothing is sent
    if (TfrxServerLog* log = GlobalLog()) log->StatRemoveCurrentSession();
  } else {
    quick_only_ = false;
    Begin();
    SocketLoop();
    End();
  }
}

void TfrxServerSession::Begin() {
  if (TfrxServerLog* log = GlobalLog()) log->StatAddCurrentSession();
}

void TfrxServerSession::End() {
  // The session leaves the current count before its client sees the connection end: a client
  // that connects again at once must not find both counted (nor the maximum raised by it).
  if (TfrxServerLog* log = GlobalLog()) log->StatRemoveCurrentSession();
  CloseSocket();  // the client disconnect notification follows
  if (TfrxSessionManager* sessions = GlobalSessionManager(); sessions && enlisted_) {
    if (quick_only_) sessions->CompleteFolderlessSession(session_id_);
    else sessions->CompleteSessionId(session_id_);
  }
}

bool TfrxServerSession::IsQuickRequest(const RawRequest& request) {
  const HttpRequestHead& head = request.head;
  return (head.method == "GET" || head.method == "HEAD") && request.body.empty() &&
         head.target.find('?') == std::string::npos && !head.HasField("Authorization");
}

HttpReply TfrxServerSession::ServeGuarded(const RawRequest& request) {
  try {
    return Serve(request);
  } catch (const std::exception& e) {
    // Serve answers its own failures; this is the last guard so the connection never dies.
    LogError(std::string("error client query. ") + e.what());
    return AnswerUnreadable(500, "internal error");
  }
}

TfrxServerSession::SendState TfrxServerSession::SendWithoutWaiting(const HttpReply& reply, HttpReply& rest) {
  // Header and body leave in one call (one segment when they fit), without joining them first.
  const std::string_view parts[2] = {reply.header_text, reply.body};
  const size_t total = parts[0].size() + parts[1].size();
  size_t sent = 0;
  while (sent < total) {
    iovec io[2];
    int count = 0;
    size_t skip = sent;
    for (std::string_view part : parts) {
      if (skip >= part.size()) {
        skip -= part.size();
        continue;
      }
      io[count++] = {const_cast<char*>(part.data() + skip), part.size() - skip};
      skip = 0;
    }
    msghdr message{};
    message.msg_iov = io;
    message.msg_iovlen = static_cast<size_t>(count);
    const ssize_t n = ::sendmsg(socket_.get(), &message, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      rest.status = reply.status;
      rest.keep_alive = reply.keep_alive;
      rest.header_text.clear();
      rest.body.clear();
      rest.body.reserve(total - sent);
      for (std::string_view part : parts) {
        const size_t from = std::min(sent, part.size());
        rest.body.append(part.substr(from));
        sent -= from;
      }
      return SendState::kPartial;
    }
    const SocketError e("send", n < 0 ? errno : EPIPE);
    if (!IsClientGoneCode(WinsockCodeOfErrno(e.errno_value()))) {
      const char* what = reply.status == 200 ? "error socket stream output result" : "error socket stream output answer. ";
      LogError(what + std::string(e.what()));
    }
    return SendState::kFailed;
  }
  return SendState::kSent;
}

bool TfrxServerSession::CloseWithoutWaiting() {
  if (!socket_.valid()) return true;
  // Nothing unread: closing sends the end of stream after the answer, never a reset.
  if (PendingBytes(socket_.get()) == 0) {
    CloseSocket();
    return true;
  }
  ::shutdown(socket_.get(), SHUT_WR);
  return false;
}

void TfrxServerSession::ContinueOnWorker(Resume what, std::optional<RawRequest> request, HttpReply rest,
                                         std::string pending) {
  quick_only_ = false;
  Enlist();
  pending_ = std::move(pending);
  bool read_on = what == Resume::kRead;
  if (what == Resume::kServe && request) {
    const HttpReply reply = ServeGuarded(*request);
    const auto send_started = std::chrono::steady_clock::now();
    const bool sent = SendReply(reply);
    ReportSent(send_started, sent);
    read_on = sent && reply.keep_alive && !stop_;
  } else if (what == Resume::kSendRest) {
    read_on = SendReply(rest) && rest.keep_alive && !stop_;
  }
  if (read_on) SocketLoop();
  else CloseGracefully();
  End();
}

void TfrxServerSession::SocketLoop() {
  for (;;) {
    if (stop_) return;
    const auto now = std::chrono::steady_clock::now();
    const Deadline deadline = now + std::chrono::seconds(context_->socket_timeout);
    // A client that is slow to say what it wants holds a connection for the head timeout only.
    const Deadline head_deadline = now + std::chrono::seconds(context_->head_timeout);
    RawRequest request;
    ReadResult read = ReadRequest(socket_.get(), head_deadline, deadline, pending_, request);
    HttpReply reply;
    switch (read.outcome) {
      case ReadOutcome::kOk:
        try {
          reply = Serve(request);
        } catch (const std::exception& e) {
          // Serve answers its own failures; this is the last guard so the worker never dies.
          LogError(std::string("error client query. ") + e.what());
          reply = AnswerUnreadable(500, "internal error");
        }
        break;
      case ReadOutcome::kClosed:
        return;
      case ReadOutcome::kSocketError:
        if (!stop_) context_->ClientError(remote_ip_, session_id_, read.error_code);
        return;
      case ReadOutcome::kTimeout:
        if (!read.received_any || stop_) return;  // an idle connection simply ends
        reply = AnswerUnreadable(408, read.error);
        break;
      case ReadOutcome::kHeadTooLarge: reply = AnswerUnreadable(431, read.error); break;
      case ReadOutcome::kBodyTooLarge: reply = AnswerUnreadable(413, read.error); break;
      case ReadOutcome::kBadRequest: reply = AnswerUnreadable(400, read.error); break;
      case ReadOutcome::kVersionNotSupported: reply = AnswerUnreadable(505, read.error); break;
    }
    const auto send_started = std::chrono::steady_clock::now();
    const bool sent = SendReply(reply);
    ReportSent(send_started, sent);
    if (!sent || !reply.keep_alive || stop_) break;
  }
  CloseGracefully();
}

bool TfrxServerSession::SendReply(const HttpReply& reply) {
  const Deadline deadline = std::chrono::steady_clock::now() + std::chrono::seconds(context_->socket_timeout);
  try {
    // Small answers leave in one write, so header and body share a segment.
    if (reply.body.size() <= 64 * 1024) {
      SendAll(socket_.get(), reply.header_text + reply.body, deadline);
    } else {
      SendAll(socket_.get(), reply.header_text, deadline);
      SendAll(socket_.get(), reply.body, deadline);
    }
    return true;
  } catch (const SocketError& e) {
    if (!IsClientGoneCode(WinsockCodeOfErrno(e.errno_value()))) {
      const char* what = reply.status == 200 ? "error socket stream output result" : "error socket stream output answer. ";
      LogError(what + std::string(e.what()));
    }
    return false;
  }
}

// Ends the connection without losing the answer: the client gets our end-of-stream first, and
// whatever it still sends is read and dropped briefly so the close does not turn into a reset.
void TfrxServerSession::CloseGracefully() {
  if (!socket_.valid()) return;
  ::shutdown(socket_.get(), SHUT_WR);
  if (PendingBytes(socket_.get()) == 0) {  // nothing unread: closing cannot reset the connection
    CloseSocket();
    return;
  }
  const Deadline deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  std::string scratch;
  try {
    while (WaitReadable(socket_.get(), deadline) == WaitResult::kReady) {
      scratch.clear();
      if (ReceiveSome(socket_.get(), scratch, 4096) == 0) break;
    }
  } catch (const SocketError&) {
  }
  CloseSocket();
}

void TfrxServerSession::ResetRequest() {
  file_ = OpenedFile();
  body_stamp_.reset();
  kept_body_.reset();
  error_code_ = 0;
  error_message_.clear();
  return_data_.clear();
  method_.clear();
  name_.clear();
  host_.clear();
  referer_.clear();
  user_agent_.clear();
  cookie_.clear();
  keep_alive_ = false;
  auth_challenge_.clear();
  package_account_.clear();
  head_only_ = false;
  gzip_ = false;
  auth_needed_ = false;
  is_report_ = false;
  redirect_ = false;
  dialog_ = false;
  browser_prn_ = false;
  dialog_session_id_.clear();
  bad_dialog_session_id_ = false;
  report_name_.clear();
  cache_id_.clear();
  prn_.clear();
  result_page_.clear();
  report_message_.clear();
  variables_.clear();
  mime_type_.clear();
  retry_after_ = 0;
  WriteAccessLine({});  // a line still held (its answer was never sent) is not lost
  report_finished_ = false;
  report_stages_ = {};
}

HttpReply TfrxServerSession::Serve(const RawRequest& request) {
  ResetRequest();
  try {
    ParseRequest(request);
  } catch (const std::exception& e) {
    LogError(std::string("error client stream parsing. ") + e.what());
    error_code_ = 500;
    error_message_ = "internal error";
  }
  if (!report_finished_) WriteAccessLine({});
  try {
    MakeReplyHeader();
    return BuildReply();
  } catch (const std::exception& e) {
    LogError(std::string("error prepare output result ") + e.what());
    return AnswerUnreadable(500, "internal error");
  }
}

void TfrxServerSession::ParseRequest(const RawRequest& request) {
  const HttpRequestHead& head = request.head;
  body_ = &request.body;
  method_ = head.method;
  // Answers carry the version of the request, or HTTP/1.1 for a later 1.x one.
  http_version_ = head.version == "HTTP/1.0" || data_ ? head.version : "HTTP/1.1";
  const std::string_view target = RelativeTarget(head.target);
  const size_t question = target.find('?');
  const bool has_query = question != std::string_view::npos;
  name_ = UrlDecode(target.substr(0, question));
  host_ = head.Field("Host");
  referer_ = head.Field("Referer");
  user_agent_ = head.Field("User-Agent");
  TakeOutsideLogin(head);
  if (context_->gzip && LowerAscii(head.Field("Accept-Encoding")).find("gzip") != std::string::npos)
    gzip_ = true;

  const std::string authorization = head.Field("Authorization");
  // An address that failed too often gets no check of its credentials at all, so guessing on
  // stays pointless; its other requests are served as usual.
  if (!authorization.empty() && !remote_ip_.empty() && context_->logins.Refused(remote_ip_)) {
    WriteAccessLogs(UrlDecode(target));
    error_code_ = 429;
    error_message_ = "Too many failed log-ins from this address; try again later.";
    return;
  }
  AuthOutcome auth = CheckAuthentication(authorization, target.empty(), logon_key_.id());
  if (auth.malformed) {
    WriteAccessLogs(UrlDecode(target));
    error_code_ = 400;
    error_message_ = "malformed Authorization header: " + auth.failure;
    return;
  }
  auth_needed_ = auth.auth_needed;
  keep_alive_ = auth.keep_alive;
  auth_challenge_ = auth.challenge;
  package_account_ = auth.package_account;
  if (!auth.failure.empty()) LogError("log-on refused: " + auth.failure);
  if (auth.has_credentials) {
    login_ = auth.login;
    password_ = auth.password;
    group_ = auth.group;
  }
  if (!auth.start_document.empty() && name_.empty()) name_ = auth.start_document;
  WriteAccessLogs(UrlDecode(target));
  if (auth.has_credentials && auth_needed_) LoginFailed();
  if (auth_needed_) return;
  keep_alive_ = false;

  head_only_ = method_ == "HEAD";
  if (method_ != "GET" && method_ != "POST" && !head_only_) {
    error_code_ = 501;
    return;
  }
  if (method_ != "POST" && IsMetricsPath(name_, GlobalConfig().GetValue("server.http.metricspath"))) {
    return_data_ = MetricsPageText(GlobalStatistic(), GlobalReportMetrics(), GlobalReportQueue().Waiting());
    mime_type_ = kMetricsContentType;
    return;
  }
  // The parameter text: the query of a GET (or HEAD), the body of a POST, or for a POST without
  // body its query.
  std::string_view text;
  bool has_params = false;
  if (method_ == "POST" && !request.body.empty()) {
    text = request.body;
    has_params = true;
  } else if (has_query) {
    text = target.substr(question + 1);
    has_params = true;
  }
  if (!has_params && method_ != "POST") return;  // a plain document request
  TfrxRequestParams params(text);
  if (params.TooMany()) {
    error_code_ = 413;
    error_message_ = "too many request parameters (at most " + std::to_string(kMaxRequestParams) + ")";
    return;
  }
  ParseParameters(params);
}

// Said in the error log with the address and the login name (never the password); the answer is
// held back longer with each failure from the same address.
void TfrxServerSession::LoginFailed() {
  if (remote_ip_.empty()) return;  // in-process requests come from the program itself
  LogError("failed log-in: user \"" + login_ + "\"");
  const auto until = std::chrono::steady_clock::now() + context_->logins.Failed(remote_ip_);
  while (!stop_) {
    const auto left = until - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) break;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(50)));
  }
}

void TfrxServerSession::TakeOutsideLogin(const HttpRequestHead& head) {
  const TfrxConfig& config = GlobalConfig();
  if (config.GetBool("server.security.cgiauth")) {
    login_ = head.Field("UserName");
  } else if (config.GetBool("server.security.remoteauth")) {
    login_ = head.Field("RemoteUserName");
  } else if (config.GetBool("server.security.cookieauth")) {
    cookie_ = head.Field("Cookie");
    if (size_t at = cookie_.find("LI_USR"); at != std::string::npos && at + 7 <= cookie_.size()) {
      std::string rest = cookie_.substr(at + 7);
      login_ = rest.substr(0, rest.find(';'));
    }
  }
}

// A request whose client a security package logged on gets the account as a further field.
void TfrxServerSession::WriteAccessLogs(const std::string& logged_target) {
  // One line built in place (this runs for every request), stamped now and written once the
  // request is done.
  std::string& line = access_line_;
  line = NowText();
  line.reserve(line.size() + session_id_.size() + remote_ip_.size() + logged_target.size() + 8);
  line.append("\t").append(session_id_).append("\t").append(remote_ip_).append("\t");
  line += EscapeControlChars(logged_target);
  if (!package_account_.empty()) line.append("\t").append(EscapeControlChars(package_account_));
  if (!referer_.empty()) Log(kRefererLog, remote_ip_ + "\t" + EscapeControlChars(referer_));
  if (!user_agent_.empty()) Log(kAgentLog, remote_ip_ + "\t" + EscapeControlChars(user_agent_));
}

void TfrxServerSession::WriteAccessLine(const std::string& suffix) {
  if (access_line_.empty()) return;
  LogLine(kAccessLog, suffix.empty() ? access_line_ : access_line_ + "\t" + suffix);
  access_line_.clear();
}

// After the answer to a request that received a finished run's result: the send stage joins
// the run's timings in the metrics and at the end of the request's access-log line.
void TfrxServerSession::ReportSent(std::chrono::steady_clock::time_point send_started, bool sent) {
  if (!report_finished_) return;
  report_finished_ = false;
  if (sent) {
    report_stages_[ReportStage::kSend] = std::chrono::steady_clock::now() - send_started;
    GlobalReportMetrics().ObserveStage(ReportStage::kSend, report_stages_[ReportStage::kSend]);
  }
  WriteAccessLine(report_stages_.LogText());
}

void TfrxServerSession::ParseParameters(TfrxRequestParams& params) {
  if (std::string variable = params.TakeParam("getvariable"); !variable.empty()) {
    name_ = variable;
    PublishStatisticFigures();
    if (context_->hooks.variables) return_data_ = context_->hooks.variables->GetValue(variable);
    if (return_data_.empty()) {
      SetReportsListVariables();
      return_data_ = local_variables_.GetValue(variable);
    }
    if (return_data_.empty()) error_code_ = 404;
    return;
  }
  const std::string report = params.TakeParam("report");
  std::string redirect = params.TakeParam("dialog_redirect");
  if (redirect.empty()) {
    redirect = params.TakeParam("export_redirect");
    is_export_redirect_ = !redirect.empty();
  }
  // Identifiers end up in header lines and file names: only well-formed ones are taken.
  dialog_session_id_ = params.TakeParam("sessionid");
  // A malformed identifier cannot name a waiting run: the answer must not start a new run with
  // the form's fields as variables, so it is treated as an unknown one.
  bad_dialog_session_id_ = !dialog_session_id_.empty() && !IsSessionIdText(dialog_session_id_);
  if (bad_dialog_session_id_) dialog_session_id_.clear();
  cache_id_ = params.TakeParam("cacheid");
  if (!IsSessionIdText(cache_id_)) cache_id_.clear();
  browser_prn_ = params.TakeParam("print") == "1";
  prn_ = params.TakeParam("prn");
  if (ParsePrintRequest(params, report)) return;
  const bool permitted = !report.empty() && ReportPermitted(report);
  if (permitted) {
    ParseReportRequest(params, report, std::move(redirect));
    return;
  }
  error_code_ = 403;  // a query or form without a (permitted) report
}

bool TfrxServerSession::ParsePrintRequest(TfrxRequestParams& params, const std::string& report) {
  if ((prn_ != "1" && prn_ != "2") || !GlobalConfig().GetBool("server.http.allowprint")) return false;
  const PrintRequest request{prn_, report, cache_id_, [this](const std::string& r) { return ReportPermitted(r); }};
  TfrxServerCache* cache = GlobalCache();
  PrintAnswer answer = AnswerPrintRequest(request, params, GlobalPrinter(), [cache](const std::string& id) {
    return cache ? cache->ReportNameOfId(id) : std::string();
  });
  if (answer.status != 0) {
    error_code_ = answer.status;
    error_message_ = std::move(answer.message);
  } else if (!answer.page.empty()) {
    return_data_ = std::move(answer.page);
    mime_type_ = "text/html";
  } else {
    name_ = std::move(answer.document);
  }
  return true;
}

void TfrxServerSession::ParseReportRequest(TfrxRequestParams& params, const std::string& report,
                                           std::string redirect) {
  const TfrxConfig& config = GlobalConfig();
  dialog_ = !dialog_session_id_.empty();
  if (std::string format = params.TakeParam("format"); !format.empty()) {
    format_ = FormatFromParam(format);
    redirect.clear();
  }
  const std::string multipage = params.TakeParam("multipage");
  multipage_ = multipage == "1" || (multipage != "0" && !config.GetBool("server.exports.html.singlepage"));
  const std::string pagenav = params.TakeParam("pagenav");
  page_navigator_ = pagenav == "1" || (pagenav != "0" && config.GetBool("server.exports.html.navigator"));
  page_range_ = params.TakeParam("pagerange");
  if (browser_prn_) {
    multipage_ = false;
    page_navigator_ = false;
    redirect.clear();
  }
  // Every variable takes part in the cache key and is set on the report: a sound request carries
  // a few dozen, and thousands only cost the server time and memory.
  if (const int64_t max = config.GetNumberOr("server.reports.maxvariables", kDefaultMaxReportVariables); max > 0 && static_cast<int64_t>(params.Remaining().size()) > max) {
    error_code_ = 413;
    error_message_ = "Too many report variables: " + std::to_string(params.Remaining().size()) + " (at most " +
                     std::to_string(max) + ", server.reports.maxvariables).";
    return;
  }
  for (const auto& [name, value] : params.Remaining()) variables_.emplace_back(name, "'" + value + "'");
  if (!redirect.empty()) {
    if (EscapesRoot(redirect)) {
      error_code_ = 403;
      return;
    }
    name_ = RootRelative(redirect);
    return;
  }
  if (EscapesRoot(report) || IsAbsolutePath(report)) {
    error_code_ = 403;
    return;
  }
  if (bad_dialog_session_id_) {
    LogError(kDialogSessionGone);
    error_code_ = 404;
    report_message_ = kDialogSessionGone;
    return;
  }
  // A report's file name ends at a NUL byte; such a name names no report.
  if (report.find('\0') != std::string::npos) {
    error_code_ = 404;
    return;
  }
  is_report_ = true;
  report_name_ = report;
  // Names of reports in sub-folders come with "\" between the folders (the reports list writes
  // them so); the file system wants "/".
  name_ = ResolvePath(config.GetValue("server.reports.path"), config.ConfigFolder()) + Slashes(report);
  PrepareReportQuery();
}

bool TfrxServerSession::ReportPermitted(const std::string& report) const {
  TfrxServerReportsList* list = GlobalReportsList();
  return list == nullptr || list->GetGroupMembership(report, group_);
}

void TfrxServerSession::PublishStatisticFigures() {
  if (figures_ && context_->hooks.publish_statistic_figures) context_->hooks.publish_statistic_figures(*figures_);
}

void TfrxServerSession::SetReportsListVariables() {
  TfrxServerReportsList* list = GlobalReportsList();
  if (!list || !GlobalConfig().GetBool("server.security.reportslist")) return;
  std::string html, lines;
  list->GetReports4Group(group_, html, lines);
  local_variables_.AddVariable("SERVER_REPORTS_LIST", lines);
  local_variables_.AddVariable("SERVER_REPORTS_HTML", html);
}

// Hands the request to a report run (a new one, or the one waiting for this dialog answer) and
// takes the run's outputs as the answer's facts.
void TfrxServerSession::PrepareReportQuery() {
  const TfrxConfig& config = GlobalConfig();
  TfrxReportRequest request;
  TfrxReportInputs& in = request.inputs;
  in.root_path = context_->base_path;
  in.session_id = session_id_;
  in.file_name = name_;
  in.reports_path = ResolvePath(config.GetValue("server.reports.path"), config.ConfigFolder());
  in.format = format_;
  in.page_range = page_range_;
  in.page_nav = page_navigator_;
  in.multipage = multipage_;
  in.print = browser_prn_;
  in.native_client = user_agent_.find("VivoRedevo") != std::string::npos;
  in.stream = body_ ? *body_ : std::string();
  in.cache_id = cache_id_;
  in.password = password_;
  in.user_login = login_;
  in.user_group = group_;
  in.variables = variables_;
  request.dialog_session_id = dialog_session_id_;
  request.gone = [this] { return stop_ || (socket_.valid() && PeerClosed(socket_.get())); };

  TfrxReportAnswer answer = RunReportRequest(std::move(request));
  if (answer.status != 0) {
    LogError(answer.error_text);
    error_code_ = answer.status;
    report_message_ = answer.error_text;
    retry_after_ = answer.retry_after;
    is_report_ = false;
    return;
  }
  report_finished_ = answer.run_finished;
  report_stages_ = answer.stages;
  name_ = answer.result.document;
  report_title_ = answer.result.title;
  // The index page names its document below this session's folder.
  const std::string own_folder = "/" + session_id_ + "/";
  const std::string& shown = answer.result.shown_document;
  body_document_ = shown.starts_with(own_folder) ? shown.substr(own_folder.size()) : std::string();
  if (!answer.result.mime.empty()) mime_type_ = answer.result.mime;
  report_message_ = answer.report_message;
  if (answer.auth) {
    auth_needed_ = true;
    if (!password_.empty()) LoginFailed();  // a wrong report password is a failed log-in too
  }
  result_page_ = name_;
  file_date_ = std::chrono::system_clock::now();
}

}  // namespace rs
