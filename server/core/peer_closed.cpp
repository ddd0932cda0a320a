#include "server/core/peer_closed.h"

#include <poll.h>

namespace rs {

bool PeerClosed(int fd) {
  // Only a broken or fully closed connection counts. An end of the client's sending side alone
  // (POLLRDHUP) is a legal half-close after the request, and such a client still reads the answer.
  pollfd p{fd, 0, 0};
  if (::poll(&p, 1, 0) <= 0) return false;
  return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

}  // namespace rs
