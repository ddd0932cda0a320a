// The published list of reports. Scanning the reports folder joins with report execution; the
// list exists now so the server creates, builds and frees it at its places.
#pragma once

#include <string>

namespace rs {

class TfrxServerReportsList {
 public:
  void SetReportsPath(const std::string& path) { reports_path_ = path; }
  const std::string& ReportsPath() const { return reports_path_; }
  void BuildListOfReports() {}

 private:
  std::string reports_path_;
};

TfrxServerReportsList* GlobalReportsList();
void SetGlobalReportsList(TfrxServerReportsList* list);

}  // namespace rs
