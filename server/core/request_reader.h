// Reads one whole request from a connection: the head up to its empty line (before the head
// deadline), then exactly Content-Length bytes of body (before the request deadline).
//
// The head is also checked for what HTTP/1.1 demands of every request on a connection: a
// protocol version of major 1 (others: 505), exactly one Host field in HTTP/1.1 and at most one
// in HTTP/1.0 (else 400).
#pragma once

#include <string>

#include "platform/tcp_socket.h"
#include "server/core/http_request.h"

namespace rs {

constexpr size_t kMaxBodyBytes = 32 * 1024 * 1024;

struct RawRequest {
  HttpRequestHead head;
  std::string header_text;  // the head bytes, empty line included
  std::string body;
};

enum class ReadOutcome {
  kOk,
  kClosed,         // the client closed the connection before sending anything
  kTimeout,        // no complete request before the deadline: 408
  kHeadTooLarge,   // 431
  kBodyTooLarge,   // 413
  kBadRequest,     // malformed head or Content-Length, an unsupported transfer coding, a missing or
                   // repeated Host field: 400
  kVersionNotSupported,  // a protocol version other than HTTP/1.x: 505
  kSocketError,    // a receive failed; error_code holds errno
};

struct ReadResult {
  ReadOutcome outcome = ReadOutcome::kOk;
  std::string error;   // description for the log and the status reason
  int error_code = 0;  // errno for kSocketError
  bool received_any = false;  // some bytes of this request arrived (a timeout then earns 408)
  int head_parses = 0;        // how often the head was parsed while it arrived
};

// Reads from fd. pending carries bytes received beyond a request into the next call on the same
// connection. The head must be complete by head_deadline, the whole request by deadline (the
// earlier of the two bounds the head). Never throws.
ReadResult ReadRequest(int fd, Deadline head_deadline, Deadline deadline, std::string& pending, RawRequest& out);
inline ReadResult ReadRequest(int fd, Deadline deadline, std::string& pending, RawRequest& out) {
  return ReadRequest(fd, deadline, deadline, pending, out);
}

// The version and Host rules above for a complete head; kOk when they hold.
ReadResult CheckProtocol(const HttpRequestHead& head);

// Splits bytes that hold a whole request (an in-process request record) the same way.
ReadResult SplitRequest(std::string_view header_text, std::string body, RawRequest& out);

}  // namespace rs
