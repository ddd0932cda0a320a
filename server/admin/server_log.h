// The server's log writer and its running counters. Any thread hands it a line for one of the
// registered levels (files); a background thread appends pending lines about once a second and
// rotates files past the configured size. One instance per server, GlobalLog().
//
// Thread safety: one lock guards the line buffers and the level list; counters are 64-bit
// atomics read without the lock. Write() never touches the disk.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace rs {

// The six levels registered at start-up, in this order.
enum LogLevel : int {
  kErrorLog = 0,
  kAccessLog = 1,
  kRefererLog = 2,
  kAgentLog = 3,
  kServerLog = 4,
  kSchedulerLog = 5,
};

class TfrxServerLog {
 public:
  TfrxServerLog();   // starts the writer thread; logging is off until SetActive(true)
  ~TfrxServerLog();  // flushes, stops and joins the thread

  int AddLevel(const std::string& file_name);  // start-up only
  void Write(int level, std::string_view msg);  // empty messages are ignored
  void Flush();
  void Clear();

  bool Active() const { return logging_; }
  // Lines written before the first SetActive are kept for it; after it, lines flushed while
  // the log is off are dropped.
  void SetActive(bool on) {
    logging_ = on;
    switched_ = true;
  }
  std::string LogDir() const;
  void SetLogDir(const std::string& dir);
  int64_t MaxLogSize() const { return max_log_size_; }
  void SetMaxLogSize(int64_t kb) { max_log_size_ = kb; }
  int64_t MaxLogFiles() const { return max_log_files_; }
  void SetMaxLogFiles(int64_t n) { max_log_files_ = n; }

  void StatAddCurrentSession();
  void StatRemoveCurrentSession();
  void StatAddCurrentReport();
  void StatRemoveCurrentReport();
  void StatAddSessions(int64_t n) { total_sessions_ += n; }
  void StatAddReports(int64_t n) { total_reports_ += n; }
  void StatAddCacheHit() { total_cache_hits_ += 1; }
  void ErrorReached() { errors_count_ += 1; }
  void StartAddReportTime(int64_t ms);

  int64_t CurrentReports() const { return current_reports_; }
  int64_t CurrentSessions() const { return current_sessions_; }
  void SetCurrentReports(int64_t n) { current_reports_ = n; }
  void SetCurrentSessions(int64_t n) { current_sessions_ = n; }
  int64_t ErrorsCount() const { return errors_count_; }
  int64_t MaxReports() const { return max_reports_; }
  int64_t MaxSessions() const { return max_sessions_; }
  int64_t MaxReportTime() const { return max_report_time_; }
  int64_t TotalReports() const { return total_reports_; }
  int64_t TotalSessions() const { return total_sessions_; }
  int64_t TotalReportTime() const { return total_report_time_; }
  int64_t TotalCacheHits() const { return total_cache_hits_; }

  // File-level operations, public for tests.
  void AppendToLogFile(const std::string& file_name, const std::string& text);
  void RotateLogFile(const std::string& path);

 private:
  struct Level {
    std::string file_name;
    std::vector<std::string> pending;
    std::string unwritten;  // text kept after a failed write, retried at the next flush
  };
  bool AppendText(const std::string& file_name, const std::string& text);
  void Run();
  static void RaiseTo(std::atomic<int64_t>& max, int64_t value);

  mutable std::mutex lock_;
  std::vector<Level> levels_;
  std::string log_dir_;
  std::atomic<bool> logging_{false};
  std::atomic<bool> switched_{false};
  std::atomic<int64_t> max_log_size_{1024};
  std::atomic<int64_t> max_log_files_{5};
  std::set<std::string> failing_files_;  // log files whose last write failed (said once each)

  std::atomic<int64_t> current_reports_{0}, current_sessions_{0}, errors_count_{0};
  std::atomic<int64_t> max_reports_{0}, max_sessions_{0}, max_report_time_{0};
  std::atomic<int64_t> total_reports_{0}, total_sessions_{0}, total_report_time_{0};
  std::atomic<int64_t> total_cache_hits_{0};

  std::mutex wake_mutex_;  // with wake_, ends the writer's one-second wait at shut-down
  std::condition_variable wake_;
  std::atomic<bool> terminated_{false};
  std::thread thread_;
};

// The server's log; null while no server component is initialised. Set and cleared by the
// component before any other thread can see it.
TfrxServerLog* GlobalLog();
void SetGlobalLog(TfrxServerLog* log);

// Writes a line when a log exists (a convenience for code that may run without a server).
void LogLine(int level, std::string_view msg);
// Writes an error line and counts it as an error.
void LogError(std::string_view msg);

}  // namespace rs
