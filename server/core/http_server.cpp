#include "server/core/http_server.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <list>

#include "platform/local_time.h"
#include "platform/socket_errors.h"
#include "platform/text/ascii_case.h"
#include "server/admin/server_log.h"
#include "server/core/config.h"
#include "server/core/file_digests.h"
#include "server/core/small_files.h"
#include "server/core/loop_connections.h"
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
constexpr size_t kMaxHeldConnections = 1000;  // over all listening threads
// Connections the kernel completes before they are accepted (capped by net.core.somaxconn): room
// for a thousand clients connecting at once while the listening threads are busy.
constexpr int kListenBacklog = 4096;
// Listening threads, each with its own event loop over the shared listening socket: one per core
// (the kernel wakes one of them per new connection), so a busy server uses every core without a
// thread switch per request.
constexpr unsigned kMaxLoops = 4;
// Connections accepted per readiness of the listening socket: one, as the socket stays readable
// while more are queued (level-triggered), so the next wait reports it again at once and no
// accept call is spent on learning that the queue is empty.
constexpr size_t kAcceptsPerWake = 1;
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
struct TfrxHTTPServer::Waiting : TfrxLoopWatch {
  Waiting(SocketFd f, std::string a, std::chrono::steady_clock::time_point d, TfrxClientSlot s)
      : TfrxLoopWatch(Kind::kRefused), fd(std::move(f)), address(std::move(a)), deadline(d), slot(std::move(s)) {}
  SocketFd fd;
  std::string address;
  std::chrono::steady_clock::time_point deadline;  // of the admission wait, then of the refusal
  TfrxClientSlot slot;  // the connection's place in its address's count
  bool refused = false;
  bool gone = false;  // a refused connection whose client has left
};

TfrxHTTPServer::TfrxHTTPServer(TfrxServerHooks hooks) : context_(std::make_shared<TfrxHttpContext>()) {
  context_->threads = TfrxWorkerThreads::Create(kWorkerStack, kMaxIdleThreads, kThreadIdleTime);
  context_->digests = std::make_shared<TfrxFileDigests>();
  context_->small_files = std::make_shared<TfrxSmallFiles>();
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
  closing_ = true;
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
  listen_fd_ = ListenTcp4(port_, kListenBacklog);
  port_ = LocalPort(listen_fd_.get());
  wake_fd_ = SocketFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  const unsigned loops = std::clamp(std::thread::hardware_concurrency(), 1u, kMaxLoops);
  for (unsigned i = 0; i < loops; ++i) epoll_fds_.emplace_back(::epoll_create1(EPOLL_CLOEXEC));
  for (const SocketFd& fd : epoll_fds_) {
    if (wake_fd_.valid() && fd.valid()) continue;
    const int err = errno;
    listen_fd_.Close();
    wake_fd_.Close();
    epoll_fds_.clear();
    throw SocketError("epoll", err);
  }
  stop_listening_ = false;
  context_->stopping = false;
  for (const SocketFd& fd : epoll_fds_) {
    const size_t held_cap = kMaxHeldConnections / epoll_fds_.size();
    listeners_.emplace_back([this, epoll_fd = fd.get(), held_cap] { Listen(epoll_fd, held_cap); });
  }
}

void TfrxHTTPServer::StopListening() {
  if (listeners_.empty()) return;
  stop_listening_ = true;
  // The eventfd stays readable (nobody reads it), so it wakes every listening thread.
  uint64_t one = 1;
  if (::write(wake_fd_.get(), &one, sizeof one) < 0) {
    // Without it, the loops would end at their next event only.
  }
  for (std::thread& t : listeners_) t.join();
  listeners_.clear();
  listen_fd_.Close();
  wake_fd_.Close();
  epoll_fds_.clear();
}

void TfrxHTTPServer::StartSession(Waiting& w, TfrxLoopConnections& connections) {
  const std::string session_id = NewSessionId();
  try {
    // The session manager learns of it when it needs an entry (TfrxServerSession::Enlist).
    auto session = std::make_shared<TfrxServerSession>(context_, std::move(w.fd), w.address, session_id);
    context_->Register(session.get());
    // Before the first request is read, so the pages it gets show the figures as of its admission.
    if (context_->hooks.statistic_figures) session->SetStatisticFigures(context_->hooks.statistic_figures());
    connections.Add(std::move(session), std::make_shared<TfrxClientSlot>(std::move(w.slot)));
  } catch (const std::exception& e) {
    Log(kErrorLog, w.address + " client session creation error. " + e.what());
  }
}

TfrxHTTPServer::AcceptOutcome TfrxHTTPServer::AcceptPending(std::list<Waiting>& held, size_t held_cap,
                                                            TfrxLoopConnections& connections, int epoll_fd) {
  for (size_t attempt = 0; attempt < kAcceptsPerWake; ++attempt) {
    std::string address;
    // An answer from the event loop leaves in one write; connections that go on on a worker or
    // stay open get TCP_NODELAY then (TfrxLoopConnections).
    SocketFd fd = AcceptTcp4(listen_fd_.get(), address, /*no_delay=*/false);
    if (!fd.valid()) return errno == EMFILE || errno == ENFILE ? AcceptOutcome::kOutOfDescriptors : AcceptOutcome::kQueueEmpty;
    if (std::string verdict = AddressVerdict(context_->hooks, address); !verdict.empty()) {
      Log(kErrorLog, address + (verdict == "deny" ? " denial of client connection" : " client connection not allowed"));
      continue;
    }
    // A burst longer than the cap (a thousand clients connecting while this thread was busy) is
    // mostly connections that can start at once: admit those before judging the set full, or
    // connections whose request is already there would be closed unanswered.
    if (held.size() >= held_cap) AdmitWaiting(held, connections, epoll_fd);
    if (held.size() >= held_cap) continue;  // closed at once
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
    held.emplace_back(std::move(fd), address, std::chrono::steady_clock::now() + wait, std::move(admission.slot));
  }
  return AcceptOutcome::kMayHaveMore;
}

void TfrxHTTPServer::AdmitWaiting(std::list<Waiting>& held, TfrxLoopConnections& connections, int epoll_fd) {
  const auto now = std::chrono::steady_clock::now();
  const int64_t max_sessions = SettingOrZero("server.http.maxsessions");
  // The session count is checked and raised as one step across the listening threads.
  std::unique_lock<std::mutex> admission(admission_lock_, std::defer_lock);
  if (max_sessions > 0) admission.lock();
  for (auto it = held.begin(); it != held.end();) {
    if (it->refused) {
      it = now >= it->deadline || it->gone ? held.erase(it) : std::next(it);
      continue;
    }
    // "Greater than": up to maxsessions + 1 sessions run at once.
    if (max_sessions <= 0 || context_->live_workers <= max_sessions) {
      StartSession(*it, connections);
      it = held.erase(it);
      continue;
    }
    if (now >= it->deadline) {
      Log(kErrorLog, it->address + " Maximum count of sessions has been reached.. ");
      it->refused = true;
      it->deadline = now + std::chrono::seconds(context_->socket_timeout);
      // What its client sends is dropped, and it ends when the client leaves.
      epoll_event event{};
      event.events = EPOLLIN;
      event.data.ptr = static_cast<TfrxLoopWatch*>(&*it);
      ::epoll_ctl(epoll_fd, EPOLL_CTL_ADD, it->fd.get(), &event);
    }
    ++it;
  }
}

namespace {

// Milliseconds from now until at, rounded up so a wait does not end just before it.
int MillisecondsUntil(std::chrono::steady_clock::time_point at) {
  const auto left = at - std::chrono::steady_clock::now();
  if (left <= std::chrono::steady_clock::duration::zero()) return 0;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(left).count() + 1;
  return static_cast<int>(std::min<int64_t>(ms, 60 * 60 * 1000));
}

void Watch(int epoll_fd, int fd, TfrxLoopWatch* watch, int op, uint32_t events) {
  epoll_event event{};
  event.events = events;
  event.data.ptr = watch;
  ::epoll_ctl(epoll_fd, op, fd, &event);
}

}  // namespace

void TfrxHTTPServer::Listen(int epoll_fd, size_t held_cap) {
  std::list<Waiting> held;  // arrival order; refused ones stay in place until closed
  TfrxLoopConnections connections(context_, epoll_fd);
  TfrxLoopWatch wake_watch(TfrxLoopWatch::Kind::kWake);
  TfrxLoopWatch listen_watch(TfrxLoopWatch::Kind::kListen);
  Watch(epoll_fd, wake_fd_.get(), &wake_watch, EPOLL_CTL_ADD, EPOLLIN);
  Watch(epoll_fd, listen_fd_.get(), &listen_watch, EPOLL_CTL_ADD, EPOLLIN | EPOLLEXCLUSIVE);
  std::chrono::steady_clock::time_point accept_paused_until{};
  bool accept_paused = false;
  epoll_event events[64];
  while (!stop_listening_) {
    // Wait for connections, requests, wake-ups, the clients of refused connections, and the
    // next deadline.
    bool any_waiting = false;
    for (const Waiting& w : held) any_waiting |= !w.refused;
    int timeout = any_waiting ? 2 : (held.empty() ? -1 : 1000);
    auto shorten = [&timeout](int ms) {
      if (timeout < 0 || ms < timeout) timeout = ms;
    };
    if (accept_paused) shorten(MillisecondsUntil(accept_paused_until));
    if (auto due = connections.NextDeadline()) shorten(MillisecondsUntil(*due));
    const int n = ::epoll_wait(epoll_fd, events, 64, timeout);
    if (stop_listening_) break;
    bool accept_now = false;
    for (int i = 0; i < n; ++i) {
      auto* watch = static_cast<TfrxLoopWatch*>(events[i].data.ptr);
      switch (watch->kind) {
        case TfrxLoopWatch::Kind::kWake: break;  // stop_listening_ is set
        case TfrxLoopWatch::Kind::kListen: accept_now = true; break;
        case TfrxLoopWatch::Kind::kRefused: {
          // A refused connection gets no answer: what its client sends is dropped.
          auto* w = static_cast<Waiting*>(watch);
          if (!w->gone && !DrainRefused(w->fd.get())) {
            w->gone = true;
            ::epoll_ctl(epoll_fd, EPOLL_CTL_DEL, w->fd.get(), nullptr);
          }
          break;
        }
        case TfrxLoopWatch::Kind::kConnection: connections.OnEvent(watch); break;
      }
    }
    if (accept_paused && std::chrono::steady_clock::now() >= accept_paused_until) {
      accept_paused = false;
      Watch(epoll_fd, listen_fd_.get(), &listen_watch, EPOLL_CTL_ADD, EPOLLIN | EPOLLEXCLUSIVE);
      accept_now = true;
    }
    if (accept_now) {
      const AcceptOutcome accepted = AcceptPending(held, held_cap, connections, epoll_fd);
      if (accepted == AcceptOutcome::kQueueEmpty) {
        out_of_descriptors_ = false;
      } else if (accepted == AcceptOutcome::kOutOfDescriptors) {
        // The connection stays queued, so the socket would poll readable again at once.
        // (A socket watched exclusively cannot be modified, only removed and added again.)
        accept_paused = true;
        accept_paused_until = std::chrono::steady_clock::now() + kAcceptPause;
        ::epoll_ctl(epoll_fd, EPOLL_CTL_DEL, listen_fd_.get(), nullptr);
        // Said once per shortage, whichever listening thread meets it first.
        if (!out_of_descriptors_.exchange(true))
          Log(kErrorLog, "Too many open files: accepting new connections paused until descriptors are free");
      }
    }
    if (!held.empty()) AdmitWaiting(held, connections, epoll_fd);
    connections.ExpireDue(std::chrono::steady_clock::now());
  }
  // Connections being read go on on workers when only the port closes; the destructor ends them.
  if (closing_) connections.CloseAll();
  else connections.HandOverAll();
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
  TfrxServerSession session(context_, &data, session_id);
  context_->Register(&session);
  session.Execute();
  context_->Unregister(&session);
  if (TfrxSessionManager* sessions = GlobalSessionManager()) sessions->CompleteSessionId(session_id);
  return true;
}

}  // namespace rs
