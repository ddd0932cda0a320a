// Deletes the session folders that an earlier run of the server left in the root folder.
//
// The list of "sid_f" folders is taken when the object is created, before the first connection is
// accepted, so folders of sessions that start later are never taken for old ones; the deletion
// (recursive, failures ignored) runs on a thread of its own. Destruction asks the thread to stop
// after the folder it is deleting and joins it.
#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace rs {

class TfrxOldSessionsCleanupThread {
 public:
  explicit TfrxOldSessionsCleanupThread(const std::string& path);
  ~TfrxOldSessionsCleanupThread();
  TfrxOldSessionsCleanupThread(const TfrxOldSessionsCleanupThread&) = delete;
  TfrxOldSessionsCleanupThread& operator=(const TfrxOldSessionsCleanupThread&) = delete;

  const std::string& Path() const { return path_; }
  // Waits until every listed folder has been handled.
  void Wait();

 private:
  const std::string path_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace rs
