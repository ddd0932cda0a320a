// Reads one whole request from a connection: the head up to its empty line, then exactly
// Content-Length bytes of body, both before one deadline.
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
  kBadRequest,     // malformed head or Content-Length, or an unsupported transfer coding: 400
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
// connection. Never throws.
ReadResult ReadRequest(int fd, Deadline deadline, std::string& pending, RawRequest& out);

// Splits bytes that hold a whole request (an in-process request record) the same way.
ReadResult SplitRequest(std::string_view header_text, std::string body, RawRequest& out);

}  // namespace rs
