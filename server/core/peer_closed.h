// Whether the client of a connection has gone: the connection is closed both ways or broke.
// A client that only ended its sending side (shutdown after the request) has not gone.
// Does not read or wait. Thread-safe for a descriptor that stays open during the call.
#pragma once

namespace rs {

bool PeerClosed(int fd);

}  // namespace rs
