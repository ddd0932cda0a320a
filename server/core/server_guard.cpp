#include "server/core/server_guard.h"

#include <chrono>
#include <exception>
#include <string>

#include "platform/allocator_tuning.h"
#include "platform/local_time.h"
#include "server/admin/server_log.h"
#include "server/core/config.h"

namespace rs {

namespace {

// Free memory the allocator may keep between two guard rounds; more goes back to the system.
constexpr std::size_t kKeptFreeMemory = 8 << 20;

// A period from the configuration; 0, absent or not a number gives the fallback.
int PeriodSeconds(const char* key, int fallback) {
  try {
    int64_t value = GlobalConfig().GetNumber(key);
    return value > 0 ? static_cast<int>(value) : fallback;
  } catch (const ConversionError&) {
    return fallback;
  }
}

// Runs one duty; a failure is logged and counted, and the guard carries on.
void Guarded(const std::function<void()>& duty, const char* what) {
  if (!duty) return;
  try {
    duty();
  } catch (const std::exception& e) {
    LogError(NowText() + "\tguard: " + what + " failed: " + e.what());
  } catch (...) {
    LogError(NowText() + "\tguard: " + what + " failed");
  }
}

}  // namespace

TfrxServerGuard::TfrxServerGuard(Actions actions)
    : actions_(std::move(actions)),
      time_out_(PeriodSeconds("server.http.configrenewtimeout", 30)),
      list_time_out_(PeriodSeconds("server.reports.reportslistrenewtimeout", 180)) {
  thread_ = std::thread([this] { Run(); });
}

TfrxServerGuard::~TfrxServerGuard() {
  {
    std::lock_guard lock(mutex_);
    terminated_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void TfrxServerGuard::Run() {
  using Clock = std::chrono::steady_clock;
  Clock::time_point last_reload = Clock::now();
  Clock::time_point last_rebuild = last_reload;
  while (!terminated_) {
    Clock::time_point now = Clock::now();
    if (now - last_reload > std::chrono::seconds(time_out_)) {
      Guarded(actions_.reload_configs, "configuration reload");
      last_reload = Clock::now();
    }
    if (now - last_rebuild > std::chrono::seconds(list_time_out_) &&
        GlobalConfig().GetBool("server.security.reportslist")) {
      Guarded(actions_.rebuild_reports_list, "reports list rebuild");
      last_rebuild = Clock::now();
    }
    ReleaseFreeMemory(kKeptFreeMemory);
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, std::chrono::seconds(5), [this] { return terminated_.load(); });
  }
}

}  // namespace rs
