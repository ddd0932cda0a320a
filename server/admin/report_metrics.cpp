/*
 * Feeds report-run timings into one process-wide set of histograms, one per stage plus one for
 * queue waits, and counts waits and timeouts.
 */
#include "server/admin/report_metrics.h"

namespace rs {

void TfrxReportMetrics::ObserveStages(const TfrxReportStages& stages) {
  // i runs over every stage in enum order, matching the stage array index.
  for (int i = 0; i < kReportStageCount; ++i) ObserveStage(static_cast<ReportStage>(i), stages.time[i]);
}

void TfrxReportMetrics::ObserveStage(ReportStage stage, std::chrono::nanoseconds time) {
  stages_[static_cast<int>(stage)].Observe(time);  // a stage not reached is negative: ignored
}

void TfrxReportMetrics::ObserveQueueWait(std::chrono::nanoseconds wait, bool timed_out) {
  queue_waits_.fetch_add(1, std::memory_order_relaxed);
  if (timed_out) queue_timeouts_.fetch_add(1, std::memory_order_relaxed);
  queue_wait_.Observe(wait);
}

TfrxReportMetrics& GlobalReportMetrics() {
  static TfrxReportMetrics metrics;
  return metrics;
}

}  // namespace rs
