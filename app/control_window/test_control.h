// A line protocol on standard input through which the end-to-end tests drive the window as an
// operator would (enabled by --test-control): "click NAME" presses a button or triggers a menu
// item, "dump" prints the named widgets' texts, visibility and enabled states as one JSON line,
// "dialog" describes the selection dialog in front, "choose VALUE" / "cancel" answer it,
// "grab FILE" saves a picture of the window, "close" closes it. Every command answers one line.
#pragma once

class QWidget;

namespace rs::gui {

class TFMainServer;

void StartTestControl(TFMainServer& window);

}  // namespace rs::gui
