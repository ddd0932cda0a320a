// How long one report run spent in each of its stages: loading the template, waiting for the
// database, preparing the pages (without the database's share and without the time a dialog
// page waited for its answer), exporting, and sending the answer to the client. The metrics page
// shows them as histograms, and the access-log line of the request that received the result
// ends with them.
#pragma once

#include <array>
#include <chrono>
#include <string>

namespace rs {

enum class ReportStage : int { kLoad = 0, kQuery, kPrepare, kExport, kSend };
inline constexpr int kReportStageCount = 5;

// "load", "query", "prepare", "export", "send".
const char* ReportStageName(ReportStage stage);

struct TfrxReportStages {
  // A stage the run did not reach (a template that failed to load is never prepared) stays
  // unset; it is neither logged with a figure nor observed.
  static constexpr std::chrono::nanoseconds kNotReached{-1};
  std::array<std::chrono::nanoseconds, kReportStageCount> time{kNotReached, kNotReached, kNotReached, kNotReached,
                                                               kNotReached};

  std::chrono::nanoseconds& operator[](ReportStage s) { return time[static_cast<int>(s)]; }
  std::chrono::nanoseconds operator[](ReportStage s) const { return time[static_cast<int>(s)]; }
  bool Reached(ReportStage s) const { return (*this)[s] >= std::chrono::nanoseconds::zero(); }

  // "load=1.25ms query=0.40ms prepare=3.10ms export=2.00ms send=0.08ms"; a stage not reached is
  // written "load=-".
  std::string LogText() const;
};

}  // namespace rs
