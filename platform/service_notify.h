// Tells the service manager that started the process how it is doing, as its notification
// protocol asks: one datagram such as "READY=1" to the Unix socket named by $NOTIFY_SOCKET.
// Written here in a few lines so the server needs no service-manager library.
#pragma once

#include <string>
#include <string_view>

namespace rs {

// Sends `state` (newline-separated KEY=VALUE lines, e.g. "READY=1" or "STOPPING=1") to the socket
// named by $NOTIFY_SOCKET: a path, or an abstract name when it starts with '@'. Without the
// variable (started by hand, or by a manager that does not listen) it does nothing and returns
// an empty string; otherwise it returns why the datagram could not be sent, or empty once it was.
// Safe from any thread; the variable is read at each call, never changed.
std::string NotifyServiceManager(std::string_view state);

}  // namespace rs
