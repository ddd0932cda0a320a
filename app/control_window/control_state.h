// What the control window shows in each of its three states: which of the start and pause
// controls (button and tray menu item) are enabled, the status label, the statistics timer and
// the tray picture. The window applies a row of this table whenever its state changes.
#pragma once

namespace rs::gui {

enum class ServerState {
  kCreated,  // after creation, before a successful start
  kRunning,  // a start left the server active
  kPaused,   // the operator paused it (or shut-down did)
};

enum TrayPicture { kTrayRunning = 0, kTrayPaused = 1 };

struct ControlStates {
  bool start_button = false;
  bool start_item = false;
  bool stop_button = false;
  bool stop_item = false;
  bool active = false;  // "Active" shown, "Inactive" hidden
  bool timer = false;
  int tray_picture = kTrayRunning;
  friend bool operator==(const ControlStates&, const ControlStates&) = default;
};

ControlStates StatesFor(ServerState state);

}  // namespace rs::gui
