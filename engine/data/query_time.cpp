/*
 * One counter per thread, raised by each QueryTimer's destructor by the timer's lifetime on the
 * steady clock.
 */
#include "engine/data/query_time.h"

namespace rs::engine {
namespace {
thread_local std::chrono::nanoseconds t_query_time{0};
}  // namespace

std::chrono::nanoseconds ThreadQueryTime() { return t_query_time; }

QueryTimer::~QueryTimer() { t_query_time += std::chrono::steady_clock::now() - start_; }

}  // namespace rs::engine
