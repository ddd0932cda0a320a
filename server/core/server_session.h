// The connection worker: reads requests from one client connection (or takes one in-process
// request record), classifies them, checks credentials, and answers with a file, a server
// variable, a page or an error.
//
// Ownership and threads: a socket session is created by the listener, whose connection event
// loop reads its requests and answers the quick ones; a request that needs more (a report run,
// parameters, credentials, an answer the client is slow to take) moves the session to a worker
// thread for the rest of its connection (ContinueOnWorker). Execute() runs a whole connection on
// the calling thread instead. One thread at a time uses the object. Every failure inside
// a request is caught here: logged, counted and answered 400 or 500 where the connection allows.
// RequestStop() may be called from any thread.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/tcp_socket.h"
#include "server/core/http_context.h"
#include "server/core/reply_header.h"
#include "server/core/request_reader.h"
#include "server/core/server_format.h"
#include "server/reports/report_stages.h"
#include "server/core/static_file.h"
#include "server/security/connection_logon_key.h"
#include "server/web/server_variables.h"

namespace rs {

class TfrxServerData;
class TfrxRequestParams;

// One answer, ready to send.
struct HttpReply {
  int status = 0;
  std::string header_text;  // status line and header lines, each ending in CR LF, then CR LF
  std::string body;         // empty for HEAD
  bool keep_alive = false;
};

class TfrxServerSession {
 public:
  // A socket client.
  TfrxServerSession(std::shared_ptr<TfrxHttpContext> context, SocketFd socket, std::string remote_ip,
                    std::string session_id);
  // An in-process request record; the caller keeps data alive until Execute returns.
  TfrxServerSession(std::shared_ptr<TfrxHttpContext> context, TfrxServerData* data, std::string session_id);

  // The request loop (socket) or the one request (in-process).
  void Execute();
  void RequestStop();
  bool StopRequested() const { return stop_; }

  // Classifies one request and builds its answer; the socket and in-process paths both use it.
  HttpReply Serve(const RawRequest& request);
  // Serve with the last guard of the request loop: an escaping failure is logged and answered 500.
  HttpReply ServeGuarded(const RawRequest& request);

  // The connection event loop's side of a socket session (the loop reads the requests and answers
  // the quick ones itself; everything else goes on on a worker thread).
  //
  // A plain document request (GET or HEAD without parameters, body or credentials): a static
  // file or an SSI page, answered without waiting for anything but the disk.
  static bool IsQuickRequest(const RawRequest& request);
  void Begin();  // the session counts as current
  void End();    // closes the socket, completes the session, counts it no longer current
  int Socket() const { return socket_.get(); }
  enum class SendState { kSent, kPartial, kFailed };
  // Sends as much of reply as goes without waiting; kPartial leaves the rest (same status and
  // keep-alive) in rest. A failure is logged as SendReply does.
  SendState SendWithoutWaiting(const HttpReply& reply, HttpReply& rest);
  // Ends the connection when nothing unread is left; false when the client's remaining bytes
  // must be drained first (a worker does that).
  bool CloseWithoutWaiting();
  // What a worker does with the connection from where the loop left it.
  enum class Resume { kServe, kSendRest, kClose, kRead };
  // pending: bytes of the next request already received. Ends the session (End) when done.
  void ContinueOnWorker(Resume what, std::optional<RawRequest> request, HttpReply rest, std::string pending);
  // The answer to a request that could not be read (400, 408, 413, 431).
  HttpReply AnswerUnreadable(int status, const std::string& message);

  // The statistics its pages show (the figures as of its admission); without them the variables
  // are shown as they are.
  void SetStatisticFigures(const TfrxStatisticFigures& figures) { figures_ = figures; }

  const std::string& SessionId() const { return session_id_; }
  const std::string& Login() const { return login_; }
  const std::string& Password() const { return password_; }
  const std::string& RemoteIP() const { return remote_ip_; }
  TfrxServerData* Data() const { return data_; }
  TfrxServerVariables& LocalVariables() { return local_variables_; }
  // Report variables of the last request: name and expression ('value').
  const std::vector<std::pair<std::string, std::string>>& Variables() const { return variables_; }
  TfrxServerFormat Format() const { return format_; }

 private:
  // Request side (server_session.cpp).
  void ResetRequest();
  void ParseRequest(const RawRequest& request);
  void TakeOutsideLogin(const HttpRequestHead& head);
  void LoginFailed();
  void WriteAccessLogs(const std::string& logged_target);
  void WriteAccessLine(const std::string& suffix);
  void ReportSent(std::chrono::steady_clock::time_point send_started, bool sent);
  void ParseParameters(TfrxRequestParams& params);
  bool ParsePrintRequest(TfrxRequestParams& params, const std::string& report);
  void ParseReportRequest(TfrxRequestParams& params, const std::string& report, std::string redirect);
  void PrepareReportQuery();
  bool ReportPermitted(const std::string& report) const;
  void SetReportsListVariables();
  void PublishStatisticFigures();
  void Enlist();
  void LogError(const std::string& text);
  void SocketLoop();
  bool SendReply(const HttpReply& reply);
  void CloseGracefully();
  void CloseSocket();

  // Answer side (server_reply.cpp).
  void MakeReplyHeader();
  HttpReply BuildReply();
  std::string PrepareBody();
  void AppendOkLines(std::vector<HeaderLine>& lines, const std::string& body);
  std::string ErrorBody(std::vector<HeaderLine>& lines);
  bool CanCompress(const std::string& name) const;
  void ResolveFile();
  bool TakeKeptFile(const std::string& path);
  void ResolveReportResult();
  HttpReply Finish(const std::string& status_line, const std::vector<HeaderLine>& lines, std::string body);

  std::shared_ptr<TfrxHttpContext> context_;
  SocketFd socket_;
  TfrxServerData* data_ = nullptr;
  std::string remote_ip_;
  std::string session_id_;
  std::atomic<bool> stop_{false};
  std::mutex socket_lock_;  // RequestStop must never touch a closed (maybe reused) descriptor
  std::string pending_;  // bytes of a next request already received
  // Only quick requests were served (in the connection event loop): nothing made a session
  // folder, so completing the session need not look for one.
  bool quick_only_ = true;
  // The session manager has an entry for it: made for everything but quick requests, and for a
  // quick one that fetches from a session folder (which the entry keeps alive).
  bool enlisted_ = false;
  std::optional<TfrxStatisticFigures> figures_;
  ConnectionLogonKey logon_key_;  // the security-package conversation of this connection

  // Per request.
  int error_code_ = 0;
  std::string error_message_;  // text for 400 and 500 answers
  std::string method_;
  std::string name_;  // document to answer, root-relative, decoded
  const std::string* body_ = nullptr;  // the request body, while Serve runs
  std::string host_, http_version_, referer_, user_agent_, cookie_;
  std::string login_, password_, group_;
  std::string auth_challenge_;  // WWW-Authenticate value of a security-package step
  std::string package_account_;  // the account a security package logged on in this request
  bool auth_needed_ = false;
  bool keep_alive_ = false;
  bool head_only_ = false;
  bool gzip_ = false;
  bool is_report_ = false;
  bool is_export_redirect_ = false;
  bool redirect_ = false;
  bool dialog_ = false;
  std::string dialog_session_id_, report_name_, page_range_, cache_id_, prn_;
  bool bad_dialog_session_id_ = false;  // a "sessionid" was sent but is not an identifier
  bool browser_prn_ = false;
  std::string return_data_;
  std::vector<std::pair<std::string, std::string>> variables_;
  int retry_after_ = 0;  // seconds, sent with a 503 whose client may try again
  // The access-log line of a request that ran a report waits until its answer has been sent, so
  // it can end with the run's stage timings.
  std::string access_line_;
  bool report_finished_ = false;  // this request received a finished run's result
  TfrxReportStages report_stages_;

  // Kept across requests of one connection unless a request sets them again.
  TfrxServerFormat format_ = sfHTM;
  bool multipage_ = false;
  bool page_navigator_ = false;
  std::string mime_type_;
  std::string report_message_, report_title_, result_page_;
  std::string body_document_;  // of an HTML result, relative to its session folder
  int64_t size_ = 0;
  std::chrono::system_clock::time_point file_date_;
  OpenedFile file_;  // the answered document of the web root, from ResolveFile until its bytes are read
  // The body is that document's bytes as they are on disk (its digest may be kept).
  std::optional<FileStamp> body_stamp_;
  // Or the bytes kept for that document (TfrxSmallFiles), still its bytes at ResolveFile.
  std::shared_ptr<const std::string> kept_body_;
  FileStamp kept_stamp_;
  TfrxServerVariables local_variables_;
};

}  // namespace rs
