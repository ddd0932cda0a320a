/*
 * Tests NotifyServiceManager, which sends a state string as a datagram to the socket named by
 * $NOTIFY_SOCKET. It returns "" on success or when there is nothing to send, and error text
 * otherwise. NotifySocket is the listening side: it binds a Unix datagram socket, sets the
 * variable, and on destruction closes, unlinks and clears, so each test leaves the environment as
 * it found it.
 */
#include "platform/service_notify.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <string>

namespace rs {
namespace {

// A datagram socket bound where a service manager would listen, and $NOTIFY_SOCKET naming it;
// both are undone at the end.
class NotifySocket {
 public:
  // `name`: a path, or "@..." for an abstract name.
  explicit NotifySocket(const std::string& name) : name_(name) {
    fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.data(), name.size());
    // A leading NUL makes the address abstract on Linux: no file is created.
    if (name[0] == '@') address.sun_path[0] = '\0';
    // The length is the header plus the name bytes, with no terminator; for an abstract name this
    // length is what delimits it.
    const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size());
    bound_ = bind(fd_, reinterpret_cast<const sockaddr*>(&address), length) == 0;
    setenv("NOTIFY_SOCKET", name.c_str(), 1);
  }
  ~NotifySocket() {
    close(fd_);
    // Only path names leave a file to unlink; abstract names go with the socket.
    if (name_[0] == '/') unlink(name_.c_str());
    unsetenv("NOTIFY_SOCKET");
  }
  bool bound() const { return bound_; }
  // The next datagram, or "" when none is waiting.
  std::string Receive() {
    char buffer[256];
    // MSG_DONTWAIT makes an empty queue return -1 at once instead of blocking, which becomes "".
    const ssize_t n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
  }

 private:
  std::string name_;
  int fd_ = -1;
  bool bound_ = false;
};

std::string TempSocketPath() {
  return "/tmp/rs-notify-" + std::to_string(getpid()) + ".sock";
}

TEST(ServiceNotify, EachStateArrivesAsOneDatagram) {
  const std::string names[] = {TempSocketPath(), "@rs-notify-" + std::to_string(getpid())};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    NotifySocket manager(name);
    ASSERT_TRUE(manager.bound());
    // Both sends come before any receive. They queue on the bound socket and must come back in
    // order, one per datagram.
    EXPECT_EQ(NotifyServiceManager("READY=1"), "");
    EXPECT_EQ(NotifyServiceManager("STOPPING=1"), "");
    EXPECT_EQ(manager.Receive(), "READY=1");
    EXPECT_EQ(manager.Receive(), "STOPPING=1");
    EXPECT_EQ(manager.Receive(), "");
  }
}

TEST(ServiceNotify, WithoutTheVariableNothingIsSentAndNothingFails) {
  unsetenv("NOTIFY_SOCKET");
  EXPECT_EQ(NotifyServiceManager("READY=1"), "");
  // An empty value behaves like an unset one.
  setenv("NOTIFY_SOCKET", "", 1);
  EXPECT_EQ(NotifyServiceManager("READY=1"), "");
  unsetenv("NOTIFY_SOCKET");
}

TEST(ServiceNotify, AnUnusableSocketIsReportedNotIgnored) {
  struct Case {
    std::string value;
    std::string says;
  };
  const Case cases[] = {
      {"relative/notify.sock", "not a socket path"},
      {"@", "not a socket path"},
      {"/" + std::string(200, 'x'), "not a socket path"},  // longer than a socket address holds
      {"/tmp/rs-notify-nobody-listens-" + std::to_string(getpid()), "No such file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    setenv("NOTIFY_SOCKET", c.value.c_str(), 1);
    // The call is repeated in the message only to show the actual text when the fragment is
    // missing.
    EXPECT_NE(NotifyServiceManager("READY=1").find(c.says), std::string::npos) << NotifyServiceManager("READY=1");
  }
  unsetenv("NOTIFY_SOCKET");
}

}  // namespace
}  // namespace rs
