// The published catalogue of report templates: the reports folder scanned for ".fr3" files (their
// name and description read from the template's root element), with per-report cache latency
// and allowed groups from the reports file.
//
// Thread safety: a rebuild makes a new list and swaps it in whole, so readers on connection
// threads never see a half-built list; a rebuild that fails keeps the previous list.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace rs {

struct TfrxServerReportsListItem {
  std::string FileName;     // relative to the reports folder, "\" between folder names
  std::string Description;  // may hold line breaks
  std::string ReportName;   // the template's name, or the file name without ".fr3"
  std::vector<std::string> Groups;  // allowed groups; empty: every group
  int64_t CacheLatency = 0;         // seconds; 0 disables caching
};

class TfrxServerReportsList {
 public:
  using Items = std::vector<TfrxServerReportsListItem>;

  void SetReportsPath(const std::string& path);
  std::string ReportsPath() const;

  // Rescans the folder and applies the reports file. Throws std::runtime_error when the reports
  // file is missing or unreadable or a cache value is not a number; the old list then stays.
  void BuildListOfReports();

  // The reports visible to the group, as HTML from the list templates and as lines
  // (name, file name, description on one line; each ended by CR LF). Lines is appended to.
  void GetReports4Group(const std::string& group_name, std::string& html, std::string& lines) const;
  // Whether the group may run the report; an empty group may run everything.
  bool GetGroupMembership(const std::string& file_name, const std::string& group) const;
  // Seconds the report's result may be cached; server.cache.defaultlatency for unknown reports.
  int64_t GetCacheLatency(const std::string& file_name) const;

  std::shared_ptr<const Items> Snapshot() const;

 private:
  mutable std::mutex lock_;  // guards the pointers below and serialises rebuilds
  std::mutex build_lock_;
  std::string reports_path_;
  std::shared_ptr<const Items> items_ = std::make_shared<Items>();
};

// Group names of a reports-file "groups" attribute: separated by ";", blanks or control
// characters; a name in double quotes may hold blanks ("" inside stands for one quote).
std::vector<std::string> ParseGroupNames(const std::string& text);

TfrxServerReportsList* GlobalReportsList();
void SetGlobalReportsList(TfrxServerReportsList* list);

}  // namespace rs
