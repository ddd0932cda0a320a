/*
 * Lists the "sid_f" subfolders of the root once, in the constructor, and removes them one by one
 * on a worker thread. stop_ is checked before each folder, so the destructor's join waits for at
 * most the removal already under way.
 */
#include "server/sessions/old_sessions_cleanup.h"

#include <filesystem>
#include <system_error>

#include "platform/file_system.h"
#include "server/core/config.h"

namespace rs {

TfrxOldSessionsCleanupThread::TfrxOldSessionsCleanupThread(const std::string& path) : path_(FolderPath(path)) {
  std::vector<std::string> folders;
  for (const FolderEntry& e : ListFolder(path_))
    if (e.is_directory && e.name.starts_with("sid_f")) folders.push_back(path_ + e.name);
  // With nothing to delete no thread starts, so Wait and the destructor find thread_ not joinable.
  if (folders.empty()) return;
  thread_ = std::thread([this, folders = std::move(folders)] {
    for (const std::string& folder : folders) {
      if (stop_) return;
      std::error_code ec;
      std::filesystem::remove_all(folder, ec);  // what cannot be deleted waits for the next start
    }
  });
}

TfrxOldSessionsCleanupThread::~TfrxOldSessionsCleanupThread() {
  stop_ = true;
  Wait();
}

void TfrxOldSessionsCleanupThread::Wait() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace rs
