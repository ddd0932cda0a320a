// The cap on report runs that wait for the answers of a dialog page. Such a run keeps its thread
// and its report until the answer comes or its session expires, so without a cap a flood of
// requests for a dialog report would hold threads and memory without bound.
//
// A run takes a slot at its first dialog page and keeps it until it ends. The cap is
// server.reports.maxdialogs, read at each take (default 100; 0: no cap).
//
// Thread safety: every member may be called from any thread.
#pragma once

#include <atomic>
#include <cstdint>

namespace rs {

class TfrxDialogSlot {
 public:
  TfrxDialogSlot() = default;
  TfrxDialogSlot(const TfrxDialogSlot&) = delete;
  TfrxDialogSlot& operator=(const TfrxDialogSlot&) = delete;
  ~TfrxDialogSlot() { Release(); }

  // Takes a slot unless the cap is reached; true when this object holds one (also when it did
  // already). *cap: the cap that applied.
  bool Take(int64_t* cap = nullptr);
  void Release();
  bool Held() const { return held_; }

  // Runs holding a slot now, over the whole process.
  static int64_t InUse();

  static constexpr int64_t kDefaultMax = 100;

 private:
  bool held_ = false;
};

}  // namespace rs
