/*
 * Buffers log lines per level in memory and lets a background thread append them to files about
 * once a second. Text from a failed write is held back and retried, and a file is rotated once it
 * grows past the size limit. Write only queues under the lock; Flush, run by the thread and by
 * Clear, builds each level's text and hands it to AppendText, which opens, locks, writes and
 * closes the file each time. The statistics are atomics updated without the lock, with maxima
 * raised by a compare-and-swap loop.
 */
#include "server/admin/server_log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "platform/file_names.h"
#include "platform/file_system.h"

namespace rs {

namespace {

std::atomic<TfrxServerLog*> g_log{nullptr};

// Lines that could not be written are kept for the next flush, up to this many bytes per level;
// beyond it the oldest text is dropped so a dead disk cannot exhaust memory.
constexpr size_t kMaxUnwrittenBytes = 16u << 20;

bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

bool BlankText(const std::string& text) {
  for (char c : text)
    if (!IsBlankOrControl(c)) return false;
  return true;
}

// write may store fewer bytes than asked, so the loop continues from where it stopped and retries
// calls interrupted by a signal.
bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

TfrxServerLog* GlobalLog() { return g_log.load(std::memory_order_acquire); }
void SetGlobalLog(TfrxServerLog* log) { g_log.store(log, std::memory_order_release); }

void LogLine(int level, std::string_view msg) {
  if (TfrxServerLog* log = GlobalLog()) log->Write(level, msg);
}

void LogError(std::string_view msg) {
  if (TfrxServerLog* log = GlobalLog()) {
    log->Write(kErrorLog, msg);
    log->ErrorReached();
  }
}

TfrxServerLog::TfrxServerLog() { thread_ = std::thread([this] { Run(); }); }

TfrxServerLog::~TfrxServerLog() {
  {
    std::lock_guard wake(wake_mutex_);
    // Set under wake_mutex_ so the writer cannot test the flag and start waiting just after the
    // notify, which would delay shut-down by up to a second.
    terminated_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
  // After the join no other thread flushes; Clear writes what is left and drops the levels.
  Clear();
}

void TfrxServerLog::Run() {
  while (!terminated_) {
    Flush();
    std::unique_lock wake(wake_mutex_);
    wake_.wait_for(wake, std::chrono::seconds(1), [this] { return terminated_.load(); });
  }
}

int TfrxServerLog::AddLevel(const std::string& file_name) {
  std::lock_guard guard(lock_);
  levels_.push_back(Level{file_name, {}, {}});
  // The returned index is the level number later passed to Write, so levels must be added in the
  // order of LogLevel.
  return static_cast<int>(levels_.size()) - 1;
}

void TfrxServerLog::Write(int level, std::string_view msg) {
  if (msg.empty()) return;
  std::lock_guard guard(lock_);
  // Lines for an unregistered level are dropped silently.
  if (level < 0 || level >= static_cast<int>(levels_.size())) return;
  levels_[static_cast<size_t>(level)].pending.emplace_back(msg);
}

std::string TfrxServerLog::LogDir() const {
  std::lock_guard guard(lock_);
  return log_dir_;
}

void TfrxServerLog::SetLogDir(const std::string& dir) {
  std::lock_guard guard(lock_);
  log_dir_ = dir;
}

void TfrxServerLog::Flush() {
  if (!switched_) return;  // start-up: the component has not said yet whether to log
  std::lock_guard guard(lock_);
  for (Level& level : levels_) {
    if (level.pending.empty() && level.unwritten.empty()) continue;
    // Text left from a failed write goes first, so lines keep their order on the retry.
    std::string text = std::move(level.unwritten);
    level.unwritten.clear();
    for (const std::string& line : level.pending) {
      text += line;
      text += "\r\n";
    }
    level.pending.clear();
    if (!logging_) continue;  // switched off: the lines are dropped
    if (!AppendText(level.file_name, text)) {
      // Only the newest 16 MiB are kept: with 20 MiB unwritten, the first 4 MiB are erased.
      if (text.size() > kMaxUnwrittenBytes) text.erase(0, text.size() - kMaxUnwrittenBytes);
      level.unwritten = std::move(text);
    }
  }
}

void TfrxServerLog::Clear() {
  Flush();
  std::lock_guard guard(lock_);
  levels_.clear();
}

void TfrxServerLog::AppendToLogFile(const std::string& file_name, const std::string& text) {
  std::lock_guard guard(lock_);
  AppendText(file_name, text);
}

// Appends under the lock; false when the text could not be written (it is then kept by Flush).
bool TfrxServerLog::AppendText(const std::string& file_name, const std::string& text) {
  // A level without a file name is not logged: its path would be the folder itself.
  if (!logging_ || BlankText(text) || file_name.empty()) return true;
  const std::string path = log_dir_ + file_name;
  int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0 && errno == ENOENT) {
    // The folder vanished or was never made: make it again rather than go silent.
    if (const std::string folder = LocalFolderPart(path); !folder.empty()) ForceDirectories(folder);
    fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  }
  // An exclusive flock makes other writers that take the same lock wait, so their lines do not
  // interleave.
  bool ok = fd >= 0 && flock(fd, LOCK_EX) == 0;
  struct stat st {};
  if (ok) ok = fstat(fd, &st) == 0;
  // These three bytes are written only while the file is empty, so they start each new file once.
  if (ok && st.st_size == 0) ok = WriteAll(fd, "\xEF\xBB\xBF", 3);
  if (ok) ok = WriteAll(fd, text.data(), text.size());
  int64_t size_kb = 0;
  if (ok && fstat(fd, &st) == 0) size_kb = st.st_size / 1024;
  if (fd >= 0) close(fd);
  if (!ok) {
    // insert reports a new entry only on the first failure, so the message is printed once per
    // file until a successful write erases it.
    if (failing_files_.insert(file_name).second)
      std::fprintf(stderr, "reportserver: cannot write log file %s; lines are kept and retried\n", path.c_str());
    return false;
  }
  failing_files_.erase(file_name);
  // The size is compared in KB: with the default 1024, a file of 1025 KB or more after the write
  // is rotated.
  if (size_kb > max_log_size_) RotateLogFile(path);
  return true;
}

void TfrxServerLog::RotateLogFile(const std::string& path) {
  const int64_t max_files = max_log_files_;
  if (max_files >= 2) {
    auto old_file = [&path](int64_t k) { return ChangeFileExt(path, ".log-" + std::to_string(k)); };
    // With five files: .log-4 is deleted, .log-3 to .log-1 move up one number, and the current
    // file then becomes .log-1.
    for (int64_t k = max_files - 1; k >= 1; --k) {
      std::string old = old_file(k);
      if (!FileExists(old)) continue;
      if (k == max_files - 1)
        unlink(old.c_str());
      else
        rename(old.c_str(), old_file(k + 1).c_str());
    }
    rename(path.c_str(), old_file(1).c_str());
    return;
  }
  // One file only: keep its last whole lines within the size limit.
  std::optional<std::string> data = ReadWholeFile(path);
  const int64_t keep = max_log_size_ * 1024;
  if (!data || static_cast<int64_t>(data->size()) <= keep) return;
  // The cut moves forward to the first CR LF at or after the point where the last keep bytes
  // begin, so the kept tail starts on a whole line; without one the file stays as it is.
  size_t pos = data->size() - static_cast<size_t>(keep);
  while (pos < data->size() && (*data)[pos] != '\r') ++pos;
  if (pos >= data->size()) return;
  ++pos;
  if (pos >= data->size() || (*data)[pos] != '\n') return;
  ++pos;
  const std::string tmp = ChangeFileExt(path, ".tmp");
  // The tail goes to a temporary file first, so a failed write leaves the log untouched.
  if (!WriteWholeFile(tmp, std::string_view(*data).substr(pos))) return;
  unlink(path.c_str());
  rename(tmp.c_str(), path.c_str());
}

void TfrxServerLog::RaiseTo(std::atomic<int64_t>& max, int64_t value) {
  int64_t seen = max.load();
  // On failure compare_exchange_weak reloads seen, so the loop ends once the stored maximum is
  // already at least value.
  while (seen < value && !max.compare_exchange_weak(seen, value)) {
  }
}

void TfrxServerLog::StatAddCurrentSession() {
  RaiseTo(max_sessions_, ++current_sessions_);
  StatAddSessions(1);
}

void TfrxServerLog::StatRemoveCurrentSession() { --current_sessions_; }

void TfrxServerLog::StatAddCurrentReport() {
  RaiseTo(max_reports_, ++current_reports_);
  StatAddReports(1);
}

void TfrxServerLog::StatRemoveCurrentReport() { --current_reports_; }

void TfrxServerLog::StartAddReportTime(int64_t ms) {
  total_report_time_ += ms;
  RaiseTo(max_report_time_, ms);
}

}  // namespace rs
