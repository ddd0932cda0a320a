/*
 * Wraps POSIX sockets for the HTTP server: SocketFd owns one descriptor, ListenTcp4 and AcceptTcp4
 * create the listening and accepted sockets, and the wait, receive and send helpers move bytes
 * under a steady-clock deadline. The listener is non-blocking but accepted sockets block, so
 * SendAll sends with MSG_DONTWAIT and waits with WaitWritable to keep its deadline. Socket, bind,
 * listen, recv and send failures throw SocketError with errno. Waits, receives and sends repeat
 * calls cut short by a signal (EINTR).
 */
#include "platform/tcp_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace rs {

SocketError::SocketError(const std::string& what, int err)
    : std::runtime_error(what + ": " + std::strerror(err)), errno_(err) {}

// The self-check matters: moving an object into itself would otherwise close its descriptor and
// then take back the -1 that Release leaves.
SocketFd& SocketFd::operator=(SocketFd&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.Release();
  }
  return *this;
}

int SocketFd::Release() {
  int fd = fd_;
  fd_ = -1;
  return fd;
}

void SocketFd::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

SocketFd ListenTcp4(uint16_t port, int backlog) {
  SocketFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd.valid()) throw SocketError("socket", errno);
  int one = 1;
  ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  addr.sin_port = htons(port);
  if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
    throw SocketError("bind", errno);
  if (::listen(fd.get(), backlog) != 0) throw SocketError("listen", errno);
  return fd;
}

// Reports the port the system chose when ListenTcp4 was given port 0; gives 0 if getsockname
// fails.
uint16_t LocalPort(int fd) {
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return 0;
  return ntohs(addr.sin_port);
}

namespace {

// The address as inet_ntop writes it, without its formatted printing (this runs per connection).
std::string DottedQuad(in_addr address) {
  const uint32_t host = ntohl(address.s_addr);
  std::string text;
  text.reserve(15);
  for (int shift = 24; shift >= 0; shift -= 8) {
    const unsigned part = (host >> shift) & 0xFF;
    // Each part is written without leading zeros: 192 gives 1, 9, 2; 10 gives 1, 0; 7 gives only
    // 7.
    if (part >= 100) text += static_cast<char>('0' + part / 100);
    if (part >= 10) text += static_cast<char>('0' + part / 10 % 10);
    text += static_cast<char>('0' + part % 10);
    if (shift > 0) text += '.';
  }
  return text;
}

}  // namespace

SocketFd AcceptTcp4(int listen_fd, std::string& peer, bool no_delay) {
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  // Only SOCK_CLOEXEC is requested, so the new socket blocks even though the listener does not.
  int fd = ::accept4(listen_fd, reinterpret_cast<sockaddr*>(&addr), &len, SOCK_CLOEXEC);
  if (fd < 0) return SocketFd();
  peer = DottedQuad(addr.sin_addr);
  if (no_delay) SetNoDelay(fd);
  return SocketFd(fd);
}

void SetNoDelay(int fd) {
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

namespace {

WaitResult WaitFor(int fd, short events, Deadline deadline) {
  for (;;) {
    // The time left is recomputed on each pass, so retries after EINTR never stretch the deadline.
    // A deadline already past becomes 0, and poll then checks once without waiting.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() < 0) left = std::chrono::milliseconds(0);
    pollfd p{fd, events, 0};
    // The cap of 2^30 ms, about 12 days, keeps far-off deadlines within poll's int timeout.
    int n = ::poll(&p, 1, static_cast<int>(std::min<int64_t>(left.count(), 1 << 30)));
    if (n > 0) return WaitResult::kReady;  // errors and hang-ups surface in the next call
    if (n == 0) return WaitResult::kTimeout;
    if (errno != EINTR) return WaitResult::kError;
  }
}

}  // namespace

WaitResult WaitReadable(int fd, Deadline deadline) { return WaitFor(fd, POLLIN, deadline); }
WaitResult WaitWritable(int fd, Deadline deadline) { return WaitFor(fd, POLLOUT, deadline); }

size_t ReceiveSome(int fd, std::string& out, size_t max_bytes) {
  char buffer[16 * 1024];  // on the stack: no allocation or zero-filling per receive
  for (;;) {
    ssize_t n = ::recv(fd, buffer, std::min(max_bytes, sizeof buffer), 0);
    if (n >= 0) {
      out.append(buffer, static_cast<size_t>(n));
      return static_cast<size_t>(n);
    }
    if (errno == EINTR) continue;
    throw SocketError("recv", errno);
  }
}

size_t ReceiveAvailable(int fd, std::string& out, size_t max_bytes) {
  char buffer[16 * 1024];
  for (;;) {
    // MSG_DONTWAIT makes this one call non-blocking whatever the socket's mode. EAGAIN then means
    // no byte is waiting and gives kNothingYet, which stays distinct from the 0 returned at end of
    // stream.
    ssize_t n = ::recv(fd, buffer, std::min(max_bytes, sizeof buffer), MSG_DONTWAIT);
    if (n >= 0) {
      out.append(buffer, static_cast<size_t>(n));
      return static_cast<size_t>(n);
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return kNothingYet;
    throw SocketError("recv", errno);
  }
}

size_t PendingBytes(int fd) {
  int n = 0;
  return ::ioctl(fd, FIONREAD, &n) == 0 && n > 0 ? static_cast<size_t>(n) : 0;
}

void SendAll(int fd, std::string_view bytes, Deadline deadline) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL makes a peer that has closed give EPIPE instead of raising SIGPIPE.
    // MSG_DONTWAIT keeps a full send buffer from blocking past the deadline: the loop waits for
    // writability instead, and a partial send drops the bytes already sent and goes round again.
    ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      WaitResult w = WaitWritable(fd, deadline);
      // A timed-out wait is reported as ETIMEDOUT and a failed poll as EPIPE.
      if (w == WaitResult::kTimeout) throw SocketError("send", ETIMEDOUT);
      if (w == WaitResult::kError) throw SocketError("send", EPIPE);
      continue;
    }
    throw SocketError("send", errno);
  }
}

}  // namespace rs
