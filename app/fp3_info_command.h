// `reportserver fp3-info FILE`: what a prepared report (FP3) file holds, for people and scripts.
//
// Output, one item per line:
//   pages N
//   outline N                    (number of outline entries)
//   page K                       (1-based, then the texts of that page)
//   BAND.VIEW<TAB>TEXT           (memo and barcode texts, in print order)
// Backslash, tab, CR and LF inside a text are written \\, \t, \r and \n.
#pragma once

#include <string>
#include <vector>

namespace rs::app {

// Exit status: 0 printed, 1 the file cannot be read or is not a valid FP3 file, 2 bad usage.
int RunFp3InfoCommand(const std::vector<std::string>& args);

}  // namespace rs::app
