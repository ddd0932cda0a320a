#include "server/core/http_server.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <list>

#include "platform/local_time.h"
#include "platform/socket_errors.h"
#include "platform/text/ascii_case.h"
#include "server/admin/server_log.h"
#include "server/core/config.h"
#include "server/core/server_data.h"
#include "server/core/server_session.h"
#include "server/core/worker_threads.h"
#include "server/sessions/session_manager.h"

namespace rs {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kWorkerStack = 4 * 1024 * 1024;  // sanitizers need room for their red zones
#else
constexpr size_t kWorkerStack = 256 * 1024;
#endif
constexpr size_t kMaxHeldConnections = 1000;
// How long the listening socket is left out of the poll after accepting failed for want of file
// descriptors: the connection stays queued, so the socket would poll readable again at once.
constexpr auto kAcceptPause = std::chrono::milliseconds(100);
// Threads kept for the next connection, and how long an idle one waits before it ends.
constexpr size_t kMaxIdleThreads = 64;
constexpr auto kThreadIdleTime = std::chrono::seconds(5);
constexpr auto kShutdownWait = std::chrono::seconds(10);
// Seconds a client has to send its request head (server.http.headtimeout when absent).
constexpr int64_t kDefaultHeadTimeout = 20;
// Connections one client address may hold open (server.http.maxclientconnections when absent):
// room for several browsers behind one address, far from the descriptors of the process.
constexpr int64_t kDefaultClientConnections = 100;

void Log(int level, const std::string& text) { LogLine(level, NowText() + "\t" + text); }

// A setting read per connection; a value that is not a number counts as 0 (no limit, no wait)
// rather than stopping the listening thread.
int64_t SettingOrZero(const char* key) {
  try {
    return GlobalConfig().GetNumber(key);
  } catch (const ConversionError&) {
    return 0;
  }
}

// A number that must be there and lie within [low, high]: anything else is a conversion error
// naming the setting, never a value wrapped into range.
int64_t StrictNumber(const char* key, int64_t low, int64_t high) {
  const std::string text = GlobalConfig().GetValue(key);
  if (text.empty()) throw ConversionError(key, text);
  const int64_t value = GlobalConfig().GetNumber(key);
  if (value < low || value > high) throw ConversionError(key, text);
  return value;
}

bool EqualsIgnoreCase(const std::string& a, const std::string& b) { return LowerAscii(a) == LowerAscii(b); }

bool InList(const std::vector<std::string>& list, const std::string& address) {
  for (const std::string& line : list)
    if (EqualsIgnoreCase(line, address)) return true;
  return false;
}

// Reads and drops what a refused client sent; false when the client has gone.
bool DrainRefused(int fd) {
  char scratch[4096];
  ssize_t n = ::recv(fd, scratch, sizeof scratch, MSG_DONTWAIT);
  return n > 0 || (n < 0 && (errno == EAGAIN || errno == EINTR));
}

}  // namespace

std::string AddressVerdict(const TfrxServerHooks& hooks, const std::string& address) {
  if (InList(hooks.deny_ip, address)) return "deny";
  if (!hooks.allow_ip.empty() && !InList(hooks.allow_ip, address)) return "not allowed";
  return {};
}

void TfrxHttpContext::Register(TfrxServerSession* session) {
  std::lock_guard<std::mutex> guard(lock);
  workers.insert(session);
  ++live_workers;
}

void TfrxHttpContext::Unregister(TfrxServerSession* session) {
  std::lock_guard<std::mutex> guard(lock);
  workers.erase(session);
  --live_workers;
  workers_done.notify_all();
}

bool TfrxHttpContext::StopWorkers(std::chrono::milliseconds wait) {
  std::unique_lock<std::mutex> guard(lock);
  stopping = true;
  for (TfrxServerSession* session : workers) session->RequestStop();
  return workers_done.wait_for(guard, wait, [this] { return workers.empty(); });
}

void TfrxHttpContext::ClientError(const std::string& remote_ip, const std::string& session_id, int err) {
  const int code = WinsockCodeOfErrno(err);
  if (!IsClientGoneCode(code)) {
    Log(kErrorLog, remote_ip + "\t" + SocketErrorText(code));
    if (TfrxServerLog* log = GlobalLog()) log->ErrorReached();
  }
  if (TfrxSessionManager* sessions = GlobalSessionManager()) sessions->CompleteSessionId(session_id);
}

// A connection accepted but not yet given a worker.
struct TfrxHTTPServer::Waiting {
  SocketFd fd;
  std::string address;
  std::chrono::steady_clock::time_point deadline;  // of the admission wait, then of the refusal
  bool refused = false;
  TfrxClientSlot slot;  // the connection's place in its address's count
};

TfrxHTTPServer::TfrxHTTPServer(TfrxServerHooks hooks) : context_(std::make_shared<TfrxHttpContext>()) {
  context_->threads = TfrxWorkerThreads::Create(kWorkerStack, kMaxIdleThreads, kThreadIdleTime);
  const TfrxConfig& config = GlobalConfig();
  port_ = static_cast<uint16_t>(StrictNumber("server.http.port", 0, 65535));
  context_->base_path = HttpRootPath(config);
  context_->gzip = config.GetBool("server.http.compression");
  context_->main_document = config.GetValue("server.http.indexfile");
  if (context_->main_document.empty()) context_->main_document = "index.html";
  context_->no_cache_header = config.GetBool("server.http.nocacheheader");
  context_->socket_timeout = static_cast<uint32_t>(StrictNumber("server.http.sockettimeout", 0, UINT32_MAX));
  // 0 leaves the head to the socket timeout; an absent setting gives the default.
  const bool head_default = config.GetValue("server.http.headtimeout").empty();
  const int64_t head = head_default ? kDefaultHeadTimeout : StrictNumber("server.http.headtimeout", 0, UINT32_MAX);
  context_->head_timeout = head == 0 ? context_->socket_timeout : static_cast<uint32_t>(head);
  context_->hooks = std::move(hooks);
  Log(kServerLog, "HTTP server created");
}

TfrxHTTPServer::~TfrxHTTPServer() {
  StopListening();
  context_->StopWorkers(kShutdownWait);
  context_->threads->Shutdown();
  Log(kServerLog, "HTTP server closed");
}

void TfrxHTTPServer::SetHooks(TfrxServerHooks hooks) { context_->hooks = std::move(hooks); }

void TfrxHTTPServer::SetActive(bool active) {
  if (active == Active()) return;
  if (!active) {
    StopListening();
    return;
  }
  listen_fd_ = ListenTcp4(port_);
  port_ = LocalPort(listen_fd_.get());
  wake_fd_ = SocketFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  stop_listening_ = false;
  context_->stopping = false;
  listener_ = std::thread([this] { Listen(); });
}

void TfrxHTTPServer::StopListening() {
  if (!listener_.joinable()) return;
  stop_listening_ = true;
  uint64_t one = 1;
  if (::write(wake_fd_.get(), &one, sizeof one) < 0) {
    // The flag alone ends the loop within its poll interval.
  }
  listener_.join();
  listen_fd_.Close();
  wake_fd_.Close();
}

void TfrxHTTPServer::StartWorker(Waiting& w) {
  const std::string session_id = NewSessionId();
  try {
    auto session = std::make_shared<TfrxServerSession>(context_, std::move(w.fd), w.address, session_id);
    if (TfrxSessionManager* sessions = GlobalSessionManager()) sessions->AddSession(session_id);
    context_->Register(session.get());
    // Before the worker runs, so the pages it serves show the figures as of its admission.
    if (context_->hooks.refresh_statistic_variables) context_->hooks.refresh_statistic_variables();
    // Given back when the job (and with it the connection) ends.
    auto slot = std::make_shared<TfrxClientSlot>(std::move(w.slot));
    try {
      context_->threads->Run([session, slot, context = context_] {
        try {
          session->Execute();
        } catch (...) {
          // Execute guards every request; nothing may end the process from here.
        }
        context->Unregister(session.get());
      });
    } catch (...) {
      context_->Unregister(session.get());
      if (TfrxSessionManager* sessions = GlobalSessionManager()) sessions->CompleteSessionId(session_id);
      throw;
    }
  } catch (const std::exception& e) {
    Log(kErrorLog, w.address + " client session creation error. " + e.what());
  }
}

bool TfrxHTTPServer::AcceptPending(std::list<Waiting>& held) {
  for (;;) {
    std::string address;
    SocketFd fd = AcceptTcp4(listen_fd_.get(), address);
    if (!fd.valid()) return !(errno == EMFILE || errno == ENFILE);
    if (std::string verdict = AddressVerdict(context_->hooks, address); !verdict.empty()) {
      Log(kErrorLog, address + (verdict == "deny" ? " denial of client connection" : " client connection not allowed"));
      continue;
    }
    if (held.size() >= kMaxHeldConnections) continue;  // closed at once
    const int64_t per_client = GlobalConfig().GetNumberOr("server.http.maxclientconnections", kDefaultClientConnections);
    TfrxClientConnections::Admission admission = context_->clients->Take(address, per_client);
    if (!admission.admitted) {
      // Closed at once, so one address cannot hold every descriptor; said once per episode.
      if (admission.first_refusal)
        Log(kErrorLog, address + " Maximum count of connections from this address has been reached (" +
                           std::to_string(per_client) + "); further connections are closed");
      continue;
    }
    const auto wait = std::chrono::seconds(SettingOrZero("server.http.sessiontimeout"));
    held.push_back({std::move(fd), address, std::chrono::steady_clock::now() + wait, false, std::move(admission.slot)});
  }
}

void TfrxHTTPServer::AdmitWaiting(std::list<Waiting>& held) {
  const auto now = std::chrono::steady_clock::now();
  const int64_t max_sessions = SettingOrZero("server.http.maxsessions");
  for (auto it = held.begin(); it != held.end();) {
    if (it->refused) {
      it = now >= it->deadline ? held.erase(it) : std::next(it);
      continue;
    }
    // "Greater than": up to maxsessions + 1 sessions run at once.
    if (max_sessions <= 0 || context_->live_workers <= max_sessions) {
      StartWorker(*it);
      it = held.erase(it);
      continue;
    }
    if (now >= it->deadline) {
      Log(kErrorLog, it->address + " Maximum count of sessions has been reached.. ");
      it->refused = true;
      it->deadline = now + std::chrono::seconds(context_->socket_timeout);
    }
    ++it;
  }
}

void TfrxHTTPServer::Listen() {
  std::list<Waiting> held;  // arrival order; refused ones stay in place until closed
  std::chrono::steady_clock::time_point accept_paused_until{};
  bool out_of_descriptors = false;  // the current shortage has been logged
  while (!stop_listening_) {
    // Wait for connections, wake-ups, and the clients of refused connections.
    const auto pause_left = std::chrono::duration_cast<std::chrono::milliseconds>(
        accept_paused_until - std::chrono::steady_clock::now());
    const bool accept_paused = pause_left.count() > 0;
    std::vector<pollfd> fds{{wake_fd_.get(), POLLIN, 0}, {accept_paused ? -1 : listen_fd_.get(), POLLIN, 0}};
    bool any_waiting = false;
    for (Waiting& w : held) {
      if (w.refused) fds.push_back({w.fd.get(), POLLIN, 0});
      else any_waiting = true;
    }
    int timeout = any_waiting ? 2 : (held.empty() ? -1 : 1000);
    if (accept_paused && (timeout < 0 || timeout > pause_left.count())) timeout = static_cast<int>(pause_left.count());
    ::poll(fds.data(), fds.size(), timeout);
    if (stop_listening_) break;
    if (fds[0].revents) {
      uint64_t n;
      while (::read(wake_fd_.get(), &n, sizeof n) > 0) {
      }
    }
    // A refused connection gets no answer: what its client sends is dropped, and it ends when
    // the client leaves.
    size_t i = 2;
    for (auto it = held.begin(); it != held.end();) {
      const bool gone = it->refused && fds[i++].revents != 0 && !DrainRefused(it->fd.get());
      it = gone ? held.erase(it) : std::next(it);
    }
    if (!accept_paused) {
      if (AcceptPending(held)) {
        out_of_descriptors = false;
      } else {
        accept_paused_until = std::chrono::steady_clock::now() + kAcceptPause;
        if (!out_of_descriptors)
          Log(kErrorLog, "Too many open files: accepting new connections paused until descriptors are free");
        out_of_descriptors = true;
      }
    }
    AdmitWaiting(held);
  }
}

bool TfrxHTTPServer::ServeInProcess(TfrxServerData& data) {
  const int64_t max_sessions = SettingOrZero("server.http.maxsessions");
  if (max_sessions > 0) {
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::seconds(SettingOrZero("server.http.sessiontimeout"));
    while (context_->live_workers > max_sessions) {
      if (std::chrono::steady_clock::now() >= deadline) {
        Log(kErrorLog, " Maximum count of sessions has been reached.. ");
        return false;
      }
      YieldBriefly();
    }
  }
  const std::string session_id = NewSessionId();
  if (TfrxSessionManager* sessions = GlobalSessionManager()) sessions->AddSession(session_id);
  TfrxServerSession session(context_, &data, session_id);
  context_->Register(&session);
  session.Execute();
  context_->Unregister(&session);
  if (TfrxSessionManager* sessions = GlobalSessionManager()) sessions->CompleteSessionId(session_id);
  return true;
}

}  // namespace rs
