/*
 * Counts the runs holding a dialog in one process-wide atomic; each TfrxDialogSlot adds at most
 * one and takes it back on Release or destruction.
 */
#include "server/reports/dialog_slots.h"

#include "server/core/config.h"

namespace rs {
namespace {

std::atomic<int64_t> g_in_use{0};

int64_t MaxDialogs() { return GlobalConfig().GetNumberOr("server.reports.maxdialogs", TfrxDialogSlot::kDefaultMax); }

}  // namespace

bool TfrxDialogSlot::Take(int64_t* cap) {
  const int64_t max = MaxDialogs();
  if (cap) *cap = max;
  if (held_) return true;
  int64_t now = g_in_use.load();
  // A failed compare_exchange reloads now, so the cap is checked against the fresh count; a cap of
  // 0 or below never refuses.
  do {
    if (max > 0 && now >= max) return false;
  } while (!g_in_use.compare_exchange_weak(now, now + 1));
  held_ = true;
  return true;
}

void TfrxDialogSlot::Release() {
  if (!held_) return;
  held_ = false;
  --g_in_use;
}

int64_t TfrxDialogSlot::InUse() { return g_in_use.load(); }

}  // namespace rs
