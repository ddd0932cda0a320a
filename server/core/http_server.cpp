#include "server/core/http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/local_time.h"
#include "server/admin/server_log.h"
#include "server/core/config.h"

namespace rs {

TfrxHTTPServer::TfrxHTTPServer() : port_(static_cast<int>(GlobalConfig().GetNumber("server.http.port"))) {
  LogLine(kServerLog, NowText() + "\tHTTP server created");
}

TfrxHTTPServer::~TfrxHTTPServer() {
  if (fd_ >= 0) close(fd_);
  LogLine(kServerLog, NowText() + "\tHTTP server closed");
}

void TfrxHTTPServer::SetActive(bool value) {
  if (value == Active()) return;
  if (!value) {
    int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) throw std::runtime_error(std::strerror(errno));
    return;
  }
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error(std::string("Socket error: ") + std::strerror(errno));
  int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in addr {};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  addr.sin_port = htons(static_cast<uint16_t>(port_));
  if (port_ < 0 || port_ > 65535 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(fd, SOMAXCONN) != 0) {
    std::string reason = port_ < 0 || port_ > 65535 ? "port out of range" : std::strerror(errno);
    close(fd);
    throw std::runtime_error("Cannot listen on port " + std::to_string(port_) + ": " + reason);
  }
  fd_ = fd;
}

}  // namespace rs
