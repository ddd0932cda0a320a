#include "app/control_window/control_state.h"

namespace rs::gui {

ControlStates StatesFor(ServerState state) {
  switch (state) {
    case ServerState::kRunning:
      return {.start_button = false, .start_item = false, .stop_button = true, .stop_item = true,
              .active = true, .timer = true, .tray_picture = kTrayRunning};
    case ServerState::kPaused:
      return {.start_button = true, .start_item = true, .stop_button = false, .stop_item = false,
              .active = false, .timer = false, .tray_picture = kTrayPaused};
    case ServerState::kCreated:
      break;
  }
  // Before the first start the menu offers both items, so that a failed start can be retried
  // from the tray while the buttons stay as designed.
  return {.start_button = false, .start_item = true, .stop_button = false, .stop_item = true,
          .active = false, .timer = false, .tray_picture = kTrayRunning};
}

}  // namespace rs::gui
