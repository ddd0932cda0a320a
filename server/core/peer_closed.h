// Whether the client of a connection has gone: it closed its end or the connection broke.
// Does not read or wait. Thread-safe for a descriptor that stays open during the call.
#pragma once

namespace rs {

bool PeerClosed(int fd);

}  // namespace rs
