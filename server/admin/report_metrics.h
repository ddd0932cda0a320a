// The figures of report runs that the statistics counters do not hold: how long each stage of a
// run took, and how the runs fared in the line for a free slot (server.reports.maxreports). One
// instance per process; the metrics page reads it.
//
// Thread safety: every member may be called from any thread (atomics only).
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>

#include "server/admin/duration_histogram.h"
#include "server/reports/report_stages.h"

namespace rs {

class TfrxReportMetrics {
 public:
  // Observes every stage the run reached.
  void ObserveStages(const TfrxReportStages& stages);
  void ObserveStage(ReportStage stage, std::chrono::nanoseconds time);
  // A request that stood in line: how long, and whether its budget ran out.
  void ObserveQueueWait(std::chrono::nanoseconds wait, bool timed_out);

  const TfrxDurationHistogram& Stage(ReportStage stage) const { return stages_[static_cast<int>(stage)]; }
  const TfrxDurationHistogram& QueueWait() const { return queue_wait_; }
  uint64_t QueueWaits() const { return queue_waits_.load(std::memory_order_relaxed); }
  uint64_t QueueTimeouts() const { return queue_timeouts_.load(std::memory_order_relaxed); }

 private:
  std::array<TfrxDurationHistogram, kReportStageCount> stages_;
  TfrxDurationHistogram queue_wait_;
  std::atomic<uint64_t> queue_waits_{0};
  std::atomic<uint64_t> queue_timeouts_{0};
};

TfrxReportMetrics& GlobalReportMetrics();

}  // namespace rs
