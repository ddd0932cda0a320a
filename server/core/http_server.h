// The HTTP listener: opens and closes the listening port on all IPv4 addresses.
#pragma once

#include <cstdint>

namespace rs {

class TfrxHTTPServer {
 public:
  // Reads server.http.port (strict number; ConversionError otherwise) and logs its creation.
  TfrxHTTPServer();
  ~TfrxHTTPServer();  // closes the port and logs "HTTP server closed"
  TfrxHTTPServer(const TfrxHTTPServer&) = delete;
  TfrxHTTPServer& operator=(const TfrxHTTPServer&) = delete;

  // Opens or closes the port; throws std::runtime_error with the system's reason on failure.
  void SetActive(bool value);
  bool Active() const { return fd_ >= 0; }
  int Port() const { return port_; }

 private:
  int port_ = 0;
  int fd_ = -1;
};

}  // namespace rs
