/*
 * Keeps one entry per connection in a creation-ordered list, indexed by session id and by the
 * session ids named in each entry's document path, all under lock_. A background thread calls
 * CleanUp every PassInterval(). Each pass unlinks expired entries under the lock unless a recent
 * entry's path still names their folder. It then stops their runs and deletes their folders
 * outside the lock. Complete drops entries that refer to nothing at once, and every change to
 * file_name_ goes through IndexFileName so referrers_ matches the list.
 */
#include "server/sessions/session_manager.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>


#include "platform/file_system.h"
#include "platform/guid.h"
#include "server/core/config.h"

namespace rs {
namespace {

constexpr std::string_view kSessionPrefix = "sid_f";
// Five prefix characters plus 32 hex digits; SessionIdsIn cuts exactly this many characters from
// each prefix it finds.
constexpr size_t kSessionIdLength = 37;
// Passes run about every 11 seconds; with a short expiry window more often, so that a folder
// does not outlive its window by much more than the window itself.
constexpr auto kPassInterval = std::chrono::seconds(11);
// A 500 ms window still gets one-second passes rather than a busy loop.
constexpr auto kShortestPassInterval = std::chrono::seconds(1);

// Atomic, so threads can read the pointer while the server component sets it, without a lock.
std::atomic<TfrxSessionManager*> g_manager{nullptr};

// Every session identifier named in a document path.
std::vector<std::string> SessionIdsIn(const std::string& file_name) {
  std::vector<std::string> ids;
  // Searching again from at + 1 finds every occurrence; "/sid_fA…/sub/sid_fB…" yields both ids.
  for (size_t at = file_name.find(kSessionPrefix); at != std::string::npos;
       at = file_name.find(kSessionPrefix, at + 1)) {
    // A prefix too near the end of the path cannot hold a whole id and is skipped.
    if (at + kSessionIdLength <= file_name.size()) ids.push_back(file_name.substr(at, kSessionIdLength));
  }
  return ids;
}

}  // namespace

TfrxSessionManager* GlobalSessionManager() { return g_manager.load(); }
void SetGlobalSessionManager(TfrxSessionManager* manager) { g_manager.store(manager); }

std::string NewSessionId() { return std::string(kSessionPrefix) + NewGuidHex(); }

bool NamesSessionFolder(std::string_view file_name) { return file_name.find(kSessionPrefix) != std::string_view::npos; }

bool IsSessionIdText(std::string_view text) {
  if (text.size() != kSessionIdLength || !text.starts_with(kSessionPrefix)) return false;
  // Only upper-case hex passes, so lower-case digits make the text invalid.
  for (char c : text.substr(kSessionPrefix.size()))
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

static int64_t StrictSessionTimeout() {
  std::string text = GlobalConfig().GetValue("server.http.sessiontimeout");
  // Empty text is refused here before GetNumber reads the value.
  if (text.empty()) throw ConversionError("server.http.sessiontimeout", text);
  return GlobalConfig().GetNumber("server.http.sessiontimeout");
}

TfrxSessionManager::TfrxSessionManager()
    : TfrxSessionManager(StrictSessionTimeout(), HttpRootPath(GlobalConfig()), true) {}

TfrxSessionManager::TfrxSessionManager(int64_t cleanup_timeout, std::string session_path,
                                       bool start_thread)
    : window_(std::chrono::milliseconds(cleanup_timeout * 864)),
      session_path_(FolderPath(std::move(session_path))) {
  // Built before the thread starts, so the start-up folder list is taken before any pass can run.
  old_sessions_ = std::make_unique<TfrxOldSessionsCleanupThread>(session_path_);
  if (start_thread) thread_ = std::thread([this] { Run(); });
}

TfrxSessionManager::~TfrxSessionManager() {
  stop_ = true;
  {
    std::lock_guard<std::mutex> guard(wake_lock_);
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
  // Reset after the join and before ClearSessions, so the start-up deletion has stopped before
  // every folder is removed.
  old_sessions_.reset();  // stops after the folder being deleted
  ClearSessions();
}

void TfrxSessionManager::WaitOldSessionsCleanup() {
  if (old_sessions_) old_sessions_->Wait();
}

TfrxSessionManager::Clock::duration TfrxSessionManager::PassInterval() const {
  // A 5 s window gives 5 s passes, an hour gives 11 s and 200 ms gives 1 s.
  return std::clamp<Clock::duration>(window_, kShortestPassInterval, kPassInterval);
}

void TfrxSessionManager::Run() {
  // gettid names this thread alone, so only the cleanup thread gets the lowest priority.
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);  // background work only
  while (!stop_) {
    CleanUp();
    std::unique_lock<std::mutex> lock(wake_lock_);
    wake_.wait_for(lock, PassInterval(), [this] { return stop_.load(); });
  }
}

bool TfrxSessionManager::Expired(const TfrxSessionItem& item, Clock::time_point now) const {
  // Entries never completed do not expire. A busy run holds its entry past the window.
  return item.completed_ && item.time_complete_ + window_ < now && !(item.report_thread_ && item.report_thread_->Busy());
}

bool TfrxSessionManager::Recent(const TfrxSessionItem& item, Clock::time_point now) const {
  // Not completed also means not recent, so only finished entries within the window keep a folder
  // in use.
  return item.completed_ && item.time_complete_ + window_ > now;
}

bool TfrxSessionManager::FolderInUse(const std::string& session_id, Clock::time_point now) const {
  auto it = referrers_.find(session_id);
  if (it == referrers_.end()) return false;
  for (const TfrxSessionItem* item : it->second)
    if (Recent(*item, now)) return true;
  return false;
}

bool TfrxSessionManager::RefersToNothing(const TfrxSessionItem& item, bool may_have_folder) const {
  // The folder check is skipped for folderless sessions, which saves a disk lookup per completion.
  return !item.report_thread_ && item.file_name_.find(kSessionPrefix) == std::string::npos &&
         !(may_have_folder && DirectoryExists(session_path_ + item.session_id_));
}

void TfrxSessionManager::IndexFileName(TfrxSessionItem& item, const std::string& file_name) {
  // Unindexes the old path first and erases empty sets, so referrers_ holds only ids still named.
  // Must run under lock_.
  for (const std::string& id : SessionIdsIn(item.file_name_)) {
    auto it = referrers_.find(id);
    if (it == referrers_.end()) continue;
    it->second.erase(&item);
    if (it->second.empty()) referrers_.erase(it);
  }
  item.file_name_ = file_name;
  for (const std::string& id : SessionIdsIn(file_name)) referrers_[id].insert(&item);
}

void TfrxSessionManager::Unlink(std::list<ItemPtr>::iterator it) {
  TfrxSessionItem& item = **it;
  // Clearing the path removes this entry's pointer from referrers_ before the list drops its
  // shared_ptr, so no dangling pointer is left there.
  IndexFileName(item, std::string());
  item.listed_ = false;
  by_id_.erase(item.session_id_);
  // Holders of the shared_ptr keep the entry alive; listed_ tells them it left the list.
  list_.erase(it);
}

std::shared_ptr<TfrxSessionItem> TfrxSessionManager::AddSession(const std::string& session_id) {
  // Allocated before taking the lock to keep the critical section short.
  auto item = std::make_shared<TfrxSessionItem>(session_id);
  std::lock_guard<std::mutex> guard(lock_);
  list_.push_back(item);
  by_id_[session_id] = std::prev(list_.end());
  return item;
}

void TfrxSessionManager::CompleteSessionId(const std::string& session_id, Clock::time_point now) {
  Complete(session_id, now, true);
}

void TfrxSessionManager::CompleteFolderlessSession(const std::string& session_id, Clock::time_point now) {
  Complete(session_id, now, false);
}

void TfrxSessionManager::Complete(const std::string& session_id, Clock::time_point now, bool may_have_folder) {
  std::lock_guard<std::mutex> guard(lock_);
  auto it = by_id_.find(session_id);
  // Unknown or already dropped ids are ignored.
  if (it == by_id_.end()) return;
  TfrxSessionItem& item = **it->second;
  item.completed_ = true;
  item.time_complete_ = now;
  // Such an entry has nothing for CleanUp to delete, so keeping it would only grow the list.
  if (RefersToNothing(item, may_have_folder)) Unlink(it->second);
}

std::shared_ptr<TfrxSessionItem> TfrxSessionManager::FindSessionById(const std::string& session_id) const {
  std::lock_guard<std::mutex> guard(lock_);
  auto it = by_id_.find(session_id);
  return it == by_id_.end() ? nullptr : *it->second;
}

void TfrxSessionManager::SetFileName(const std::string& session_id, const std::string& file_name) {
  std::lock_guard<std::mutex> guard(lock_);
  auto it = by_id_.find(session_id);
  if (it != by_id_.end()) IndexFileName(**it->second, file_name);
}

std::string TfrxSessionManager::FileName(const std::string& session_id) const {
  std::lock_guard<std::mutex> guard(lock_);
  auto it = by_id_.find(session_id);
  return it == by_id_.end() ? std::string() : (*it->second)->file_name_;
}

void TfrxSessionManager::SetReportThread(const std::string& session_id, std::shared_ptr<TfrxStoppable> run) {
  std::lock_guard<std::mutex> guard(lock_);
  auto it = by_id_.find(session_id);
  if (it != by_id_.end()) (*it->second)->report_thread_ = std::move(run);
}

std::shared_ptr<TfrxStoppable> TfrxSessionManager::ReportThread(const std::string& session_id) const {
  std::lock_guard<std::mutex> guard(lock_);
  auto it = by_id_.find(session_id);
  return it == by_id_.end() ? nullptr : (*it->second)->report_thread_;
}

bool TfrxSessionManager::Completed(const std::string& session_id) const {
  std::lock_guard<std::mutex> guard(lock_);
  auto it = by_id_.find(session_id);
  return it != by_id_.end() && (*it->second)->completed_;
}

size_t TfrxSessionManager::Count() const {
  std::lock_guard<std::mutex> guard(lock_);
  return list_.size();
}

void TfrxSessionManager::CleanUp(Clock::time_point now) {
  std::vector<std::pair<std::string, std::shared_ptr<TfrxStoppable>>> removed;
  {
    // Every expired entry goes in one pass: a budget per pass would let the folders of a busy
    // server pile up faster than they are removed. The lock is held for the walk only.
    std::lock_guard<std::mutex> guard(lock_);
    for (auto it = list_.begin(); it != list_.end();) {
      TfrxSessionItem& item = **it;
      if (!Expired(item, now)) {
        ++it;
        continue;
      }
      // Another recent entry's path still names this folder; the entry stays and is checked again
      // on a later pass.
      if (FolderInUse(item.session_id_, now)) {
        ++it;
        continue;
      }
      // Id and run are copied out because Unlink erases the node that owns the entry.
      removed.emplace_back(item.session_id_, item.report_thread_);
      // Taken before Unlink, since erasing invalidates it.
      auto next = std::next(it);
      Unlink(it);
      it = next;
    }
  }
  // Folder deletion and stopping runs happen outside the lock: they may take a while.
  for (auto& [id, run] : removed) {
    // Terminate only asks the run to stop; the folder may still be written while it ends.
    if (run) run->Terminate();
    DeleteSessionFolder(session_path_ + id);
  }
}

void TfrxSessionManager::ClearSessions() {
  std::list<ItemPtr> all;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // Swapping empties the manager under the lock. Sessions added meanwhile go into a fresh list
    // and are not deleted here.
    all.swap(list_);
    by_id_.clear();
    referrers_.clear();
  }
  for (const ItemPtr& item : all) {
    item->listed_ = false;
    if (item->report_thread_) item->report_thread_->Terminate();
    DeleteSessionFolder(session_path_ + item->session_id_);
  }
}

void TfrxSessionManager::DeleteSessionFolder(const std::string& folder) {
  // Refuses any path without the session prefix, so a bad id cannot empty another folder.
  if (folder.find(kSessionPrefix) == std::string::npos || !DirectoryExists(folder)) return;
  // Only plain, non-hidden files are unlinked; anything else makes the rmdir fail and the folder
  // stays.
  for (const FolderEntry& e : ListFolder(folder))
    if (e.is_regular && !e.is_hidden) ::unlink((folder + "/" + e.name).c_str());
  ::rmdir(folder.c_str());
}

}  // namespace rs
