// A histogram of durations over fixed bucket bounds, in seconds. Observing is a few relaxed
// atomic additions, so report runs on many threads never wait for each other; a reader takes the
// buckets one by one and derives the count from them, so the count always equals the last
// (+Inf) cumulative bucket even while runs keep observing.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>

namespace rs {

class TfrxDurationHistogram {
 public:
  // Upper bounds of the buckets in seconds, from a few milliseconds to a minute; above the last
  // comes the +Inf bucket.
  static constexpr std::array<double, 14> kBounds{0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5,
                                                  1,     2.5,  5,     10,   30,  60,  120};
  static constexpr size_t kBuckets = kBounds.size() + 1;

  struct Snapshot {
    std::array<uint64_t, kBuckets> cumulative{};  // observations at or below each bound; last: all
    uint64_t count = 0;
    double sum_seconds = 0;
  };

  // A negative duration is ignored.
  void Observe(std::chrono::nanoseconds duration);
  Snapshot Read() const;

 private:
  std::array<std::atomic<uint64_t>, kBuckets> buckets_{};  // per bucket, not cumulative
  std::atomic<int64_t> sum_ns_{0};
};

}  // namespace rs
