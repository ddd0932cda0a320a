#include "platform/service_notify.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace rs {

namespace {

// Fills `address` from the variable's text; returns the address length, 0 when the name does
// not fit or is not a path or an abstract name.
socklen_t SocketAddress(std::string_view name, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  if (name.size() < 2 || (name[0] != '/' && name[0] != '@') || name.size() > sizeof address.sun_path) return 0;
  if (name[0] == '/' && name.size() == sizeof address.sun_path) return 0;  // no room for the terminating NUL
  std::memcpy(address.sun_path, name.data(), name.size());
  // An abstract name begins with a NUL byte and is exactly as long as given, with no terminator.
  if (name[0] == '@') address.sun_path[0] = '\0';
  const std::size_t length = offsetof(sockaddr_un, sun_path) + name.size() + (name[0] == '/' ? 1 : 0);
  return static_cast<socklen_t>(length);
}

}  // namespace

std::string NotifyServiceManager(std::string_view state) {
  const char* variable = std::getenv("NOTIFY_SOCKET");
  if (variable == nullptr || *variable == '\0') return {};
  sockaddr_un address;
  const socklen_t length = SocketAddress(variable, address);
  if (length == 0) return std::string("NOTIFY_SOCKET is not a socket path or @name: ") + variable;
  const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::strerror(errno);
  const ssize_t sent = sendto(fd, state.data(), state.size(), MSG_NOSIGNAL,
                              reinterpret_cast<const sockaddr*>(&address), length);
  const int error = errno;
  close(fd);
  if (sent < 0) return std::string(variable) + ": " + std::strerror(error);
  return {};
}

}  // namespace rs
