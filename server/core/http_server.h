// The HTTP listener: accepts IPv4 connections on every address of server.http.port, admits them
// by client address and by the number of sessions being served, and reads their requests in an
// event loop (epoll) on each listening thread (one per core, at most 4, sharing the listening
// socket): static files and SSI pages are answered there, and a connection moves to a worker
// thread with a small stack for the rest of its life when a request needs more
// (TfrxLoopConnections says when).
//
// Admission: a denied or not-allowed address is closed at once with an error-log line. While
// more than server.http.maxsessions sessions are served, new connections wait in arrival order
// (per listening thread) for up to server.http.sessiontimeout seconds without holding a thread; one still waiting then
// is refused (error-log line) and kept unanswered in a bounded set until the client leaves or
// server.http.sockettimeout passes. At most 1,000 connections wait or are kept; beyond that they
// are closed. One client address may hold at most server.http.maxclientconnections connections
// (100) open, whatever their state; more are closed at once. A session lasts from admission until
// its connection ends, in the loop or on a worker.
//
// A request head gets server.http.headtimeout seconds (20), the whole request and each answer
// server.http.sockettimeout seconds.
//
// Threads: SetActive, ServeInProcess and the destructor may be called from any one controlling
// thread; the listening threads and the workers run on their own.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/tcp_socket.h"
#include "server/core/http_context.h"

namespace rs {

class TfrxServerData;
class TfrxLoopConnections;

class TfrxHTTPServer {
 public:
  // Reads server.http.port and server.http.sockettimeout strictly (ConversionError on a missing or
  // non-numeric value) and the other settings; logs "HTTP server created". Inactive.
  explicit TfrxHTTPServer(TfrxServerHooks hooks = {});
  // Closes the port, stops and joins the workers (bounded wait), logs "HTTP server closed".
  ~TfrxHTTPServer();
  TfrxHTTPServer(const TfrxHTTPServer&) = delete;
  TfrxHTTPServer& operator=(const TfrxHTTPServer&) = delete;

  // Opens (binds and listens; throws SocketError when that fails) or closes the port. Closing
  // stops accepting; running workers finish their connections.
  void SetActive(bool active);
  bool Active() const { return listen_fd_.valid(); }
  uint16_t Port() const { return port_; }  // the bound port while active (0 in the settings picks one)

  // Serves one request record without a network client, on the calling thread (admission by
  // session count applies; address lists do not). Returns false when the session limit refused
  // it; data is unchanged then.
  bool ServeInProcess(TfrxServerData& data);

  // Hooks may be set after creation (the owner's variables may not exist yet), while inactive.
  void SetHooks(TfrxServerHooks hooks);

  const std::string& BasePath() const { return context_->base_path; }
  bool Gzip() const { return context_->gzip; }
  const std::string& MainDocument() const { return context_->main_document; }
  bool NoCacheHeader() const { return context_->no_cache_header; }
  uint32_t SocketTimeOut() const { return context_->socket_timeout; }
  const std::string& ReportPath() const { return context_->report_path; }
  int64_t WorkerCount() const { return context_->live_workers; }

 private:
  struct Waiting;
  // One listening thread's event loop; it holds at most held_cap waiting or refused connections.
  void Listen(int epoll_fd, size_t held_cap);
  // What accepting found: the queue empty, more connections possibly queued, or no file
  // descriptor to take one. Only an empty queue shows a shortage of descriptors has ended.
  enum class AcceptOutcome { kQueueEmpty, kMayHaveMore, kOutOfDescriptors };
  // Accepts queued connections, at most a few per wake-up.
  AcceptOutcome AcceptPending(std::list<Waiting>& held, size_t held_cap, TfrxLoopConnections& connections,
                              int epoll_fd);
  void AdmitWaiting(std::list<Waiting>& held, TfrxLoopConnections& connections, int epoll_fd);
  void StartSession(Waiting& w, TfrxLoopConnections& connections);
  void StopListening();

  std::shared_ptr<TfrxHttpContext> context_;
  uint16_t port_ = 0;
  SocketFd listen_fd_;
  SocketFd wake_fd_;                // eventfd that ends the listening threads' waits
  std::vector<SocketFd> epoll_fds_;  // one event set per listening thread
  std::atomic<bool> stop_listening_{false};
  std::mutex admission_lock_;  // the session limit's check and the admission, across the threads
  std::atomic<bool> out_of_descriptors_{false};  // the current shortage has been logged
  bool closing_ = false;  // the destructor runs: connections in the loop are closed, not handed over
  std::vector<std::thread> listeners_;
};

// Admission by address: "deny", "not allowed" or "" (admitted).
std::string AddressVerdict(const TfrxServerHooks& hooks, const std::string& address);

}  // namespace rs
