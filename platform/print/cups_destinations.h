// The installed printers of the print service (CUPS), for the server's print queue and the
// `reportserver printers` command. Which server is asked follows the service's own client
// configuration (CUPS_SERVER, client.conf); by default the local one.
#pragma once

#include <memory>

#include "platform/print/print_destinations.h"

namespace rs {

std::unique_ptr<PrintDestinations> MakeCupsDestinations();

}  // namespace rs
