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

// Assembles requests from bytes received without waiting (the connection event loop reads this
// way): the same head parsing steps, checks and outcomes as ReadRequest, one request at a time.
class TfrxRequestAssembler {
 public:
  // Received bytes are appended here; what follows a taken request stays for the next one.
  std::string& Buffer() { return buffer_; }
  // kOk with complete set: out holds the request at the front of the buffer, which is removed.
  // kOk without complete: more bytes are needed. Other outcomes: the request cannot be read.
  ReadResult Take(RawRequest& out, bool& complete);
  // Whether the current request's head has arrived (its body then has the request deadline).
  bool HeadComplete() const { return head_done_; }
  // What the end of stream from the client means now (kClosed or a bad request).
  ReadResult Ended() const;
  // What a deadline passing now means (kTimeout; received_any when some bytes came).
  ReadResult TimedOut() const;

 private:
  std::string buffer_;
  RawRequest current_;
  size_t scanned_ = 0;
  bool first_line_seen_ = false;
  bool head_done_ = false;
  size_t total_ = 0;  // head and body bytes, once the head is done
};

// The status answering a request that could not be read (400, 408, 413, 431, 505).
int UnreadableStatus(ReadOutcome outcome);

// Splits bytes that hold a whole request (an in-process request record) the same way.
ReadResult SplitRequest(std::string_view header_text, std::string body, RawRequest& out);

}  // namespace rs
