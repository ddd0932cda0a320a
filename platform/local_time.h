// Local date and time as the server writes it into logs and pages.
#pragma once

#include <chrono>
#include <string>

namespace rs {

// "YYYY-MM-DD HH:MM:SS" in local time; the time part is left out at exact midnight.
std::string FormatLocalDateTime(std::chrono::system_clock::time_point when);
inline std::string NowText() { return FormatLocalDateTime(std::chrono::system_clock::now()); }

// Gives other threads a moment: used in every polling wait loop (there is no message queue here).
void YieldBriefly();

}  // namespace rs
