// `reportserver render`: prepares a report template from the command line and writes the
// prepared report. The words after "render" are its arguments; see kRenderUsage for them.
#pragma once

#include <string>
#include <vector>

namespace rs::app {

// Exit status: 0 the output was written, 1 the report could not be prepared or written,
// 2 bad usage (unknown option, missing template, malformed --var or --database).
// Messages go to stderr, the one-line summary of a success to stdout.
int RunRenderCommand(const std::vector<std::string>& args);

}  // namespace rs::app
