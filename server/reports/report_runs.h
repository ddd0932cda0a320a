// The threads of the running reports. The server owns one; at shut-down it asks every run to
// stop and waits for all of their threads, so no run outlives the services it uses.
//
// Thread safety: every member may be called from any thread.
#pragma once

#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "server/sessions/session_manager.h"

namespace rs {

class TfrxReportRuns {
 public:
  TfrxReportRuns() = default;
  ~TfrxReportRuns();  // StopAll
  TfrxReportRuns(const TfrxReportRuns&) = delete;
  TfrxReportRuns& operator=(const TfrxReportRuns&) = delete;

  // Runs body on a new thread; run is what StopAll terminates. False once StopAll has begun.
  bool Start(std::weak_ptr<TfrxStoppable> run, std::function<void()> body);
  // Terminates every run and joins every thread; later Starts are refused.
  void StopAll();
  size_t Running() const;

 private:
  struct Entry {
    std::thread thread;
    std::weak_ptr<TfrxStoppable> run;
    bool done = false;
  };
  void JoinFinished();  // with mutex_ held

  mutable std::mutex mutex_;
  std::list<Entry> entries_;
  bool stopping_ = false;
};

// The server's runs; null while no server runs.
TfrxReportRuns* GlobalReportRuns();
void SetGlobalReportRuns(TfrxReportRuns* runs);

}  // namespace rs
