#include "app/control_window/control_state.h"

#include <gtest/gtest.h>

namespace rs::gui {
namespace {

TEST(ControlStateTest, EachStateShowsItsRowOfTheTable) {
  struct Case {
    ServerState state;
    ControlStates expected;
  } cases[] = {
      // Before the first successful start: buttons off, the tray menu offers both, icon "running".
      {ServerState::kCreated, {false, true, false, true, false, false, kTrayRunning}},
      {ServerState::kRunning, {false, false, true, true, true, true, kTrayRunning}},
      {ServerState::kPaused, {true, true, false, false, false, false, kTrayPaused}},
  };
  for (const Case& c : cases) EXPECT_EQ(StatesFor(c.state), c.expected) << static_cast<int>(c.state);
}

TEST(ControlStateTest, NeverOffersStartAndPauseButtonsTogetherAndTheTimerRunsOnlyWhileActive) {
  for (ServerState state : {ServerState::kCreated, ServerState::kRunning, ServerState::kPaused}) {
    const ControlStates s = StatesFor(state);
    EXPECT_FALSE(s.start_button && s.stop_button);
    EXPECT_EQ(s.timer, s.active);
    // A running server can only be paused, a paused one only started, from the tray as well.
    if (state != ServerState::kCreated) EXPECT_NE(s.start_item, s.stop_item);
  }
}

}  // namespace
}  // namespace rs::gui
