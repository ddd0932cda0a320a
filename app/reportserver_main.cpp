// reportserver: runs the report server headless until SIGINT or SIGTERM; `reportserver render`
// and `reportserver fp3-info` are command-line tools over the report engine.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/fp3_info_command.h"
#include "app/printers_command.h"
#include "app/render_command.h"
#include "platform/allocator_tuning.h"
#include "platform/file_system.h"
#include "platform/service_notify.h"
#include "server/core/config.h"
#include "server/admin/server_log.h"
#include "server/core/report_server.h"
#include "server/reports/database_setup.h"

namespace {

const char kUsage[] =
    "Usage: reportserver [--config-folder DIR] [--database CONNECTION]\n"
    "       reportserver render TEMPLATE -o OUT [options]   (see reportserver render --help)\n"
    "       reportserver fp3-info FILE\n"
    "       reportserver printers                          (the printers the print page offers)\n"
    "       reportserver --help | --version\n"
    "\n"
    "Serves reports over HTTP as configured in DIR/config.xml (DIR defaults to the\n"
    "program's folder). Stops cleanly on SIGINT (Ctrl+C) or SIGTERM.\n"
    "\n"
    "Options:\n"
    "  --config-folder DIR  folder holding config.xml; relative paths in it resolve here\n"
    "  --database CONNECTION\n"
    "                       the database reports run against, registered under the name\n"
    "                       server.database.connection holds: sqlite3:PATH or\n"
    "                       postgresql:CONNINFO (default: the site's demo database,\n"
    "                       ../data/demo.sqlite beside config.xml)\n"
    "  --help               show this text and exit\n"
    "  --version            show the version and exit\n";

// Under a service manager ($NOTIFY_SOCKET set), says the service is ready or stopping; a lost
// message is worth a line on stderr (the journal), never a failed start.
void Notify(const char* state) {
  if (const std::string problem = rs::NotifyServiceManager(state); !problem.empty())
    std::fprintf(stderr, "reportserver: cannot notify the service manager: %s\n", problem.c_str());
}

struct Options {
  std::string config_folder;
  std::string database;
};

// Exit codes: 0 success, 1 the server could not listen, 2 bad usage or configuration.
constexpr int kExitPort = 1;
constexpr int kExitConfig = 2;
constexpr int kExitDatabase = 3;

int Usage(const char* problem) {
  std::fprintf(stderr, "reportserver: %s\n%s", problem, kUsage);
  return kExitConfig;
}

int Serve(const Options& options) {
  // Signals are taken by sigwait below; every thread started later inherits the block.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  signal(SIGPIPE, SIG_IGN);
  rs::TuneAllocatorForServer();  // before the first thread

  const std::string folder = options.config_folder.empty() ? rs::ProgramFolder() : rs::AbsoluteFolder(options.config_folder);
  try {
    rs::TfrxReportServer server(folder, true, "config.xml");
    if (!server.ConfigLoaded()) {
      std::fprintf(stderr, "reportserver: cannot load the configuration file %sconfig.xml\n", folder.c_str());
      return kExitConfig;
    }
    if (!options.database.empty()) {
      try {
        server.SetDatabaseConnection(options.database);
      } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "reportserver: --database %s: %s\n", options.database.c_str(), e.what());
        return kExitConfig;
      }
    }
    // Reports are what the server is for: without its database it does not open its port.
    if (const std::string problem = rs::CheckServerConnection(); !problem.empty()) {
      rs::LogError("Error database connection! " + problem);
      std::fprintf(stderr, "reportserver: Error database connection! %s\n", problem.c_str());
      return kExitDatabase;
    }
    server.Open();
    if (!server.LastPortError().empty()) {
      std::fprintf(stderr, "reportserver: Port open failed. %s\n", server.LastPortError().c_str());
      return kExitPort;
    }
    if (!server.Active())
      std::fprintf(stderr, "reportserver: server.security.reportslist is not \"yes\": the port stays closed\n");
    // The port accepts connections from here on: the manager may start what depends on it.
    Notify("READY=1");
    int signal_number = 0;
    sigwait(&stop_signals, &signal_number);
    // Said before the server's shut-down, which waits for running requests.
    Notify("STOPPING=1");
    return 0;
  } catch (const rs::ConversionError& e) {
    std::fprintf(stderr, "reportserver: %sconfig.xml: %s\n", folder.c_str(), e.what());
    return kExitConfig;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "reportserver: %s\n", e.what());
    return kExitConfig;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "printers") == 0)
    return rs::app::RunPrintersCommand(std::vector<std::string>(argv + 2, argv + argc));
  if (argc >= 2 && (std::strcmp(argv[1], "render") == 0 || std::strcmp(argv[1], "fp3-info") == 0)) {
    const std::vector<std::string> args(argv + 2, argv + argc);
    return std::strcmp(argv[1], "render") == 0 ? rs::app::RunRenderCommand(args) : rs::app::RunFp3InfoCommand(args);
  }
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--version") {
      std::printf("reportserver %s\n", rs::kServerSoftware);
      return 0;
    }
    if (arg == "--config-folder") {
      if (i + 1 >= argc) return Usage("--config-folder needs a folder");
      options.config_folder = argv[++i];
    } else if (arg == "--database") {
      if (i + 1 >= argc) return Usage("--database needs a connection");
      options.database = argv[++i];
    } else if (arg.rfind("--database=", 0) == 0) {
      options.database = arg.substr(std::strlen("--database="));
    } else if (arg.rfind("--config-folder=", 0) == 0) {
      options.config_folder = arg.substr(std::strlen("--config-folder="));
    } else {
      return Usage(("unknown argument: " + arg).c_str());
    }
  }
  return Serve(options);
}
