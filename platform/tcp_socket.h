// Thin POSIX TCP helpers for the HTTP server: an owned descriptor, an IPv4 listening socket,
// waits with a deadline and whole-buffer sends. Failures carry errno in SocketError.
#pragma once

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace rs {

// A failed socket operation; errno_value() is the POSIX error code.
class SocketError : public std::runtime_error {
 public:
  SocketError(const std::string& what, int err);
  int errno_value() const { return errno_; }

 private:
  int errno_;
};

// Owns one file descriptor; closes it on destruction. Move-only.
class SocketFd {
 public:
  SocketFd() = default;
  explicit SocketFd(int fd) : fd_(fd) {}
  SocketFd(SocketFd&& other) noexcept : fd_(other.Release()) {}
  SocketFd& operator=(SocketFd&& other) noexcept;
  SocketFd(const SocketFd&) = delete;
  SocketFd& operator=(const SocketFd&) = delete;
  ~SocketFd() { Close(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int Release();
  void Close();

 private:
  int fd_ = -1;
};

// A non-blocking IPv4 socket bound to every address on the port (SO_REUSEADDR), listening.
// Port 0 picks a free port. Throws SocketError.
SocketFd ListenTcp4(uint16_t port, int backlog = 1024);
uint16_t LocalPort(int fd);

// Accepts one pending connection (the result is blocking and close-on-exec, with TCP_NODELAY
// unless no_delay is false); an invalid SocketFd when none is pending. The peer address as dotted
// IPv4 text goes to peer.
SocketFd AcceptTcp4(int listen_fd, std::string& peer, bool no_delay = true);
// Sends small segments at once (TCP_NODELAY), for connections that answer in several writes.
void SetNoDelay(int fd);

using Deadline = std::chrono::steady_clock::time_point;

enum class WaitResult { kReady, kTimeout, kError };
// Waits until the socket is readable (or writable) or the deadline passes.
WaitResult WaitReadable(int fd, Deadline deadline);
WaitResult WaitWritable(int fd, Deadline deadline);

// Reads what is available (blocking until at least one byte, EOF or error), at most
// min(max_bytes, 16 KiB), appending to out.
// Returns the count read: 0 at end of stream. Throws SocketError.
size_t ReceiveSome(int fd, std::string& out, size_t max_bytes);

// Reads without waiting: the count read, 0 at end of stream, or kNothingYet when no byte is
// waiting. Throws SocketError.
constexpr size_t kNothingYet = static_cast<size_t>(-1);
size_t ReceiveAvailable(int fd, std::string& out, size_t max_bytes);

// Bytes received and not yet read.
size_t PendingBytes(int fd);

// Sends all bytes before the deadline. Throws SocketError (ETIMEDOUT when the deadline passes).
void SendAll(int fd, std::string_view bytes, Deadline deadline);

}  // namespace rs
