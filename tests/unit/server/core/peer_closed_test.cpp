// Whether a client has gone, over a real loopback TCP connection.
#include "server/core/peer_closed.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>

#include "platform/tcp_socket.h"

namespace rs {
namespace {

// An accepted connection (server side) and its client.
struct Connection {
  SocketFd server, client;
  Connection() {
    SocketFd listener(::socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    EXPECT_EQ(::bind(listener.get(), reinterpret_cast<sockaddr*>(&addr), len), 0);
    EXPECT_EQ(::listen(listener.get(), 1), 0);
    EXPECT_EQ(::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&addr), &len), 0);
    client = SocketFd(::socket(AF_INET, SOCK_STREAM, 0));
    EXPECT_EQ(::connect(client.get(), reinterpret_cast<sockaddr*>(&addr), len), 0);
    server = SocketFd(::accept(listener.get(), nullptr, nullptr));
  }
  // Waits until the server side has seen what the client did.
  void Settle() {
    pollfd p{server.get(), POLLIN | POLLRDHUP, 0};
    ::poll(&p, 1, 5000);
  }
};

TEST(PeerClosed, OnlyABrokenOrClosedConnectionCountsAsGone) {
  struct Case {
    const char* what;
    std::function<void(Connection&)> client_does;
    bool gone;
  } cases[] = {
      {"still connected", nullptr, false},
      {"request sent", [](Connection& c) { ASSERT_EQ(::write(c.client.get(), "GET / HTTP/1.0\r\n\r\n", 18), 18); }, false},
      // An HTTP/1.0 client may end its sending side after the request and still read the answer.
      {"half-closed after the request",
       [](Connection& c) {
         ASSERT_EQ(::write(c.client.get(), "GET / HTTP/1.0\r\n\r\n", 18), 18);
         ::shutdown(c.client.get(), SHUT_WR);
       },
       false},
      {"reset",
       [](Connection& c) {
         linger hard{1, 0};
         ::setsockopt(c.client.get(), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
         c.client.Close();
       },
       true},
  };
  for (Case& c : cases) {
    Connection conn;
    if (c.client_does) {
      c.client_does(conn);
      conn.Settle();
    }
    EXPECT_EQ(PeerClosed(conn.server.get()), c.gone) << c.what;
  }
}

}  // namespace
}  // namespace rs
