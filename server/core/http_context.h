// What the listener shares with its connection workers: the settings read at creation, the
// server component's hooks, and the registry of running workers used for admission and
// shut-down. Owned jointly (shared_ptr) so a worker outliving a bounded shut-down wait never
// touches freed memory.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "server/core/client_connections.h"
#include "server/core/login_throttle.h"

namespace rs {

class TfrxFileDigests;
class TfrxSmallFiles;
class TfrxServerSession;
class TfrxWorkerThreads;
class TfrxServerVariables;

// The server's counters at one moment, for the statistics variables (SERVER_TOTAL_SESSIONS ...).
struct TfrxStatisticFigures {
  std::chrono::seconds up_time{0};
  int64_t total_sessions = 0, total_reports = 0, total_errors = 0, total_cache_hits = 0;
  int64_t max_sessions = 0, max_reports = 0, current_sessions = 0, current_reports = 0;
};

// What the listener needs from the server component that owns it (TfrxReportServer). All
// members are optional; absent ones mean "nothing to do" as documented. The reports list (which
// reports a group may run, and its page variables) comes from GlobalReportsList().
struct TfrxServerHooks {
  // Client addresses, one dotted IPv4 address per entry, compared whole, letter case ignored.
  // Deny wins over allow; an empty allow list admits everybody.
  std::vector<std::string> allow_ip;
  std::vector<std::string> deny_ip;
  // The server variables (getvariable, SSI); owned by the component, outlives the listener.
  // Null: no server variables.
  const TfrxServerVariables* variables = nullptr;
  // The server's figures as of now, taken for every admitted connection on a listening thread
  // (several may call it at once): counters only, cheap.
  std::function<TfrxStatisticFigures()> statistic_figures;
  // Sets the statistics variables from figures taken before; called before a page reads the
  // variables, so that it shows the figures as of its connection's admission.
  std::function<void(const TfrxStatisticFigures&)> publish_statistic_figures;
};

struct TfrxHttpContext {
  // Settings, read once when the listener is created.
  std::string base_path;      // document root, ends in "/"
  bool gzip = false;
  std::string main_document;  // index document name
  bool no_cache_header = false;
  uint32_t socket_timeout = 300;  // seconds
  uint32_t head_timeout = 20;     // seconds for a request head to arrive; never more than socket_timeout
  std::string report_path;        // handed to report runs; empty
  TfrxServerHooks hooks;

  // Content-MD5 digests of plain files, kept per file (null: computed for every answer).
  std::shared_ptr<TfrxFileDigests> digests;
  // The bytes of small plain files, kept per file (null: every answer reads its file).
  std::shared_ptr<TfrxSmallFiles> small_files;

  // Open connections per client address (server.http.maxclientconnections).
  std::shared_ptr<TfrxClientConnections> clients = TfrxClientConnections::Create();

  // Failed log-ins per client address (server.security.failedlogin*).
  TfrxLoginThrottle logins;

  // Running workers and the threads they run on.
  std::shared_ptr<TfrxWorkerThreads> threads;
  std::mutex lock;
  std::condition_variable workers_done;
  std::unordered_set<TfrxServerSession*> workers;
  std::atomic<int64_t> live_workers{0};
  std::atomic<bool> stopping{false};

  void Register(TfrxServerSession* session);
  void Unregister(TfrxServerSession* session);
  // Asks every worker to stop and waits until all have ended or the wait runs out.
  bool StopWorkers(std::chrono::milliseconds wait);

  // The client error notification: logs codes other than "client went away" and counts them,
  // and marks the session complete.
  void ClientError(const std::string& remote_ip, const std::string& session_id, int err);
};

}  // namespace rs
