// Session entries, one per accepted connection, and the expiry of session folders.
//
// A session folder (root folder + "sid_f" + 32 hex digits) holds the output of a report run; it
// is deleted about sessiontimeout × 0.864 seconds after the last connection that used it ended.
// Entries that refer to no folder and hold no report run are dropped as soon as their connection
// completes, so the list stays bounded under load.
//
// Thread safety: every public member may be called from any thread. One lock guards the list,
// its indexes and the entries' mutable fields. Entries are shared_ptr: an entry obtained from
// FindSessionById stays valid while the caller holds it, even after the manager dropped it.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "server/sessions/old_sessions_cleanup.h"

namespace rs {

// What a session entry stops when it is removed: the report run of the session.
class TfrxStoppable {
 public:
  virtual ~TfrxStoppable() = default;
  virtual void Terminate() = 0;  // a request; the run ends on its own
  // Still working for its requester (not waiting for anyone): its session does not expire.
  virtual bool Busy() const { return false; }
};

class TfrxSessionItem {
 public:
  using Clock = std::chrono::steady_clock;
  explicit TfrxSessionItem(std::string session_id) : session_id_(std::move(session_id)) {}

  const std::string& SessionId() const { return session_id_; }
  // The fields below are read under the manager's lock; use the manager's accessors.
 private:
  friend class TfrxSessionManager;
  const std::string session_id_;
  bool completed_ = false;
  Clock::time_point time_complete_{};
  std::string file_name_;
  std::shared_ptr<TfrxStoppable> report_thread_;
  bool listed_ = true;  // still in the manager's list
};

class TfrxSessionManager {
 public:
  using Clock = TfrxSessionItem::Clock;

  // Reads server.http.sessiontimeout (strictly; empty or non-numeric throws ConversionError) and
  // server.http.rootpath, then behaves as the constructor below with start_thread true.
  TfrxSessionManager();
  // Takes the list of "sid_f" folders of an earlier run in session_path now (so folders of
  // sessions that start later are never taken for old ones) and deletes them on a thread of its
  // own. With start_thread the cleanup thread runs a pass every PassInterval().
  TfrxSessionManager(int64_t cleanup_timeout, std::string session_path, bool start_thread);
  // Stops both threads (bounded by one deletion step each) and deletes every session folder.
  ~TfrxSessionManager();
  TfrxSessionManager(const TfrxSessionManager&) = delete;
  TfrxSessionManager& operator=(const TfrxSessionManager&) = delete;

  std::shared_ptr<TfrxSessionItem> AddSession(const std::string& session_id);
  // Marks the entry complete now (a second call moves the time forward). An entry that refers to
  // no session folder and holds no report run is dropped at once.
  void CompleteSessionId(const std::string& session_id, Clock::time_point now = Clock::now());
  // The same for a session that ran nothing that makes a session folder (it only fetched
  // documents): its folder is not looked for.
  void CompleteFolderlessSession(const std::string& session_id, Clock::time_point now = Clock::now());
  std::shared_ptr<TfrxSessionItem> FindSessionById(const std::string& session_id) const;

  // The document path the connection asked for; it keeps a session folder named in it alive.
  void SetFileName(const std::string& session_id, const std::string& file_name);
  std::string FileName(const std::string& session_id) const;
  void SetReportThread(const std::string& session_id, std::shared_ptr<TfrxStoppable> run);
  std::shared_ptr<TfrxStoppable> ReportThread(const std::string& session_id) const;
  bool Completed(const std::string& session_id) const;

  // One cleanup pass: removes every expired entry whose folder is not in use, with its folder.
  void CleanUp(Clock::time_point now = Clock::now());
  // Removes every entry and deletes every session folder, in use or not.
  void ClearSessions();

  size_t Count() const;
  const std::string& SessionPath() const { return session_path_; }
  Clock::duration ExpiryWindow() const { return window_; }
  // About 11 seconds; the expiry window when that is shorter, but at least one second.
  Clock::duration PassInterval() const;
  // Waits until the start-up deletion of old folders has finished (for tests and shut-down).
  void WaitOldSessionsCleanup();

  // Deletes the plain files directly in folder and then the folder itself (which stays when
  // something is left, such as a subfolder). Only paths containing "sid_f" are touched.
  static void DeleteSessionFolder(const std::string& folder);

 private:
  using ItemPtr = std::shared_ptr<TfrxSessionItem>;
  bool Expired(const TfrxSessionItem& item, Clock::time_point now) const;
  bool Recent(const TfrxSessionItem& item, Clock::time_point now) const;
  bool FolderInUse(const std::string& session_id, Clock::time_point now) const;
  bool RefersToNothing(const TfrxSessionItem& item, bool may_have_folder) const;
  void Complete(const std::string& session_id, Clock::time_point now, bool may_have_folder);
  void Unlink(std::list<ItemPtr>::iterator it);
  void IndexFileName(TfrxSessionItem& item, const std::string& file_name);
  void Run();

  const Clock::duration window_;
  const std::string session_path_;

  mutable std::mutex lock_;
  std::list<ItemPtr> list_;  // creation order
  std::unordered_map<std::string, std::list<ItemPtr>::iterator> by_id_;
  // session id named in a FileName → entries whose FileName names it
  std::unordered_map<std::string, std::unordered_set<const TfrxSessionItem*>> referrers_;

  std::mutex wake_lock_;
  std::condition_variable wake_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::unique_ptr<TfrxOldSessionsCleanupThread> old_sessions_;
};

// The server's manager; null while no server runs. Set by the server component.
TfrxSessionManager* GlobalSessionManager();
void SetGlobalSessionManager(TfrxSessionManager* manager);

// "sid_f" + NewGuidHex(): 37 characters.
std::string NewSessionId();

// True for text of that form ("sid_f" and 32 upper-case hexadecimal digits).
bool IsSessionIdText(std::string_view text);

// True when a document path may name a session folder (SetFileName indexes such paths).
bool NamesSessionFolder(std::string_view file_name);

}  // namespace rs
