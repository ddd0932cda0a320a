// Socket error codes as the server reports them: the Winsock numbering that its logs and
// operators know, mapped from POSIX errno values.
#pragma once

#include <string>

namespace rs {

constexpr int kWsaConnAborted = 10053;
constexpr int kWsaConnReset = 10054;
constexpr int kWsaTimedOut = 10060;

// The Winsock code for an errno value; errno values without a counterpart map to 0.
int WinsockCodeOfErrno(int err);

// The description of a code followed by "(" + code + ")", e.g. "Connection timed out.(10060)";
// codes outside the table give "Unknown error".
std::string SocketErrorText(int code);

// True for the codes of a client that simply went away (aborted or reset connections).
inline bool IsClientGoneCode(int code) { return code == kWsaConnAborted || code == kWsaConnReset; }

}  // namespace rs
