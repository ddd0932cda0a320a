/*
 * Implements the printers command. With no arguments it prints each name that MakeCupsDestinations
 * reports, one per line, and returns 0 even when the list is empty. Any argument other than a lone
 * help flag is a usage error with status 2.
 */
#include "app/printers_command.h"

#include <cstdio>

#include "platform/print/cups_destinations.h"

namespace rs::app {
namespace {

const char kPrintersUsage[] =
    "Usage: reportserver printers\n"
    "\n"
    "Lists the printers of the print service (CUPS) that the server's print page offers, one\n"
    "name a line. The print service is the one its client configuration names (CUPS_SERVER,\n"
    "client.conf), by default the local one.\n";

}  // namespace

int RunPrintersCommand(const std::vector<std::string>& args) {
  if (args.size() == 1 && (args[0] == "-h" || args[0] == "--help")) {
    std::fputs(kPrintersUsage, stdout);
    return 0;
  }
  if (!args.empty()) {
    std::fprintf(stderr, "reportserver printers: takes no arguments\n\n%s", kPrintersUsage);
    return 2;
  }
  for (const std::string& name : MakeCupsDestinations()->Names()) std::printf("%s\n", name.c_str());
  return 0;
}

}  // namespace rs::app
