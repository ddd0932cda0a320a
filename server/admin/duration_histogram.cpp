/*
 * Counts durations into buckets, sums them, and reads the totals back as cumulative counts.
 */
#include "server/admin/duration_histogram.h"

namespace rs {

void TfrxDurationHistogram::Observe(std::chrono::nanoseconds duration) {
  if (duration.count() < 0) return;
  const double seconds = static_cast<double>(duration.count()) / 1e9;
  size_t bucket = 0;
  while (bucket < kBounds.size() && seconds > kBounds[bucket]) ++bucket;
  buckets_[bucket].fetch_add(1, std::memory_order_relaxed);
  sum_ns_.fetch_add(duration.count(), std::memory_order_relaxed);
}

TfrxDurationHistogram::Snapshot TfrxDurationHistogram::Read() const {
  Snapshot snapshot;
  uint64_t running = 0;
  for (size_t i = 0; i < kBuckets; ++i) {
    running += buckets_[i].load(std::memory_order_relaxed);
    snapshot.cumulative[i] = running;
  }
  // The count is the last running total, so it equals the +Inf bucket.
  snapshot.count = running;
  snapshot.sum_seconds = static_cast<double>(sum_ns_.load(std::memory_order_relaxed)) / 1e9;
  return snapshot;
}

}  // namespace rs
