// `reportserver printers`: the installed printers the server offers on its print page, one name
// a line, in the order the page lists them. Nothing is printed when there are none.
#pragma once

#include <string>
#include <vector>

namespace rs::app {

// Exit status: 0 listed (possibly nothing), 2 bad usage.
int RunPrintersCommand(const std::vector<std::string>& args);

}  // namespace rs::app
