// The guard thread: reloads the configuration and the users file every TimeOut seconds and
// rebuilds the reports list every ListTimeOut seconds. A failing iteration is logged and counted
// as an error; the loop goes on at the next period. Between its rounds (every 5 seconds) it gives
// the allocator's free memory back to the system once more than 8 MB of it has gathered
// (platform/allocator_tuning.h).
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace rs {

class TfrxServerGuard {
 public:
  struct Actions {
    std::function<void()> reload_configs;
    std::function<void()> rebuild_reports_list;  // called only when the reports list is published
  };
  // Reads the two periods from the configuration (0 or absent: 30 and 180 seconds) and starts.
  explicit TfrxServerGuard(Actions actions);
  ~TfrxServerGuard();  // asks the loop to end and joins it

  int TimeOut() const { return time_out_; }
  int ListTimeOut() const { return list_time_out_; }

 private:
  void Run();

  Actions actions_;
  int time_out_;
  int list_time_out_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::atomic<bool> terminated_{false};
  std::thread thread_;
};

}  // namespace rs
