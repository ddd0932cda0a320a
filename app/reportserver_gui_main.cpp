// reportserver-gui: the operator's control window around the report server (start, pause,
// statistics, a notification-area icon). Needs a display; without one run `reportserver`.
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QSocketNotifier>

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "app/control_window/main_server.h"
#include "app/control_window/test_control.h"
#include "app/control_window/window_settings.h"
#include "platform/file_system.h"
#include "server/core/report_server.h"

namespace {

const char kUsage[] =
    "Usage: reportserver-gui [--config-folder DIR] [--settings FILE]\n"
    "\n"
    "Opens the report server's control window: the server serves reports as configured in\n"
    "DIR/config.xml (DIR defaults to the program's folder) against the server and database\n"
    "kept in the settings file (default: Brantwell/ReportServer.ini in the user's configuration\n"
    "folder). Without a display, run the headless `reportserver` instead.\n";

// Self-pipe: the signal handler writes one byte to the write end, and a QSocketNotifier on the
// read end brings the stop into the Qt event loop.
int stop_pipe[2] = {-1, -1};

void OnStopSignal(int) {
  const char byte = 1;
  // write is async-signal-safe, unlike any Qt call; its result is ignored because the handler can
  // do nothing useful about a failure.
  [[maybe_unused]] const ssize_t written = write(stop_pipe[1], &byte, 1);
}

// SIGTERM (the session ending, a service manager) and SIGINT close the window as the operator
// would, so the server still stops cleanly and writes its totals.
void CloseOnStopSignals(QWidget& window) {
  // If the pipe cannot be made, no handler is installed and the signals keep their default action.
  if (pipe(stop_pipe) != 0) return;
  auto* notifier = new QSocketNotifier(stop_pipe[0], QSocketNotifier::Read, &window);
  QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window, notifier] {
    // Nothing reads the byte, so the read end stays readable; disabling the notifier stops the
    // close from firing again, including for later signals.
    notifier->setEnabled(false);
    window.close();
  });
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // SA_RESTART restarts system calls that the signal interrupts instead of failing them with
  // EINTR.
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  std::string config_folder, settings_file;
  bool test_control = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--version") {
      std::printf("reportserver-gui %s\n", rs::kServerSoftware);
      return 0;
    }
    // "--settings" or "--config-folder" as the last argument has no value, so it falls through to
    // the unknown-argument error.
    if ((arg == "--config-folder" || arg == "--settings") && i + 1 < argc) {
      (arg == "--config-folder" ? config_folder : settings_file) = argv[++i];
    } else if (arg == "--test-control") {
      test_control = true;
    } else {
      std::fprintf(stderr, "reportserver-gui: unknown argument: %s\n%s", arg.c_str(), kUsage);
      return 2;
    }
  }
  // Writing to a closed pipe or socket then returns an error instead of ending the process.
  signal(SIGPIPE, SIG_IGN);
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);  // the window may live in the tray only
  const std::string folder = config_folder.empty() ? rs::ProgramFolder() : rs::AbsoluteFolder(config_folder);
  try {
    rs::gui::WindowSettings settings(settings_file);
    rs::gui::TFMainServer window(folder, settings, QCoreApplication::applicationFilePath().toStdString());
    window.show();
    CloseOnStopSignals(window);
    if (test_control) rs::gui::StartTestControl(window);
    // A false FormCreate ends the program with status 0 before the event loop starts.
    if (!window.FormCreate()) return 0;
    return app.exec();
  } catch (const std::exception& e) {
    // Errors thrown while building or starting the window are shown both in a dialog and on
    // stderr, with status 2.
    QMessageBox::critical(nullptr, "reportserver-gui", QString::fromStdString(e.what()));
    std::fprintf(stderr, "reportserver-gui: %s\n", e.what());
    return 2;
  }
}
