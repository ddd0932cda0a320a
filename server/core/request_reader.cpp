#include "server/core/request_reader.h"

#include <algorithm>

namespace rs {
namespace {

constexpr size_t kReceiveChunk = 16 * 1024;

ReadResult Outcome(ReadOutcome outcome, std::string error, int code = 0) {
  return {outcome, std::move(error), code};
}

// Checks the framing fields of a complete head; the body size goes to length.
ReadResult CheckFraming(const HttpRequestHead& head, int64_t& length) {
  if (head.HasField("Transfer-Encoding"))
    return Outcome(ReadOutcome::kBadRequest, "transfer codings are not supported");
  length = ContentLengthOf(head);
  if (length == -2) return Outcome(ReadOutcome::kBadRequest, "malformed Content-Length");
  if (length < 0) length = 0;
  if (static_cast<uint64_t>(length) > kMaxBodyBytes)
    return Outcome(ReadOutcome::kBodyTooLarge, "request body too large");
  return {};
}

size_t CountFields(const HttpRequestHead& head, std::string_view name) {
  size_t n = 0;
  for (const HttpHeaderField& f : head.fields) {
    if (f.name.size() != name.size()) continue;
    bool same = true;
    for (size_t i = 0; i < name.size() && same; ++i) same = (f.name[i] | 0x20) == (name[i] | 0x20);
    n += same ? 1 : 0;
  }
  return n;
}

ReadResult FromHeadStatus(const HeadParseResult& r) {
  switch (r.status) {
    case HeadStatus::kTooLarge: return Outcome(ReadOutcome::kHeadTooLarge, r.error);
    case HeadStatus::kBadRequestLine:
    case HeadStatus::kBadHeaderLine: return Outcome(ReadOutcome::kBadRequest, r.error);
    default: return {};
  }
}

// Whether the bytes from `from` on end the request line (so a bad one is answered at once) or
// end the head with its empty line; `from` moves to the end of the buffer, so every byte is
// looked at once however the head is split.
bool HeadStepArrived(const std::string& buffer, size_t& from, bool& first_line_seen) {
  bool step = false;
  for (size_t i = buffer.find('\n', from); i != std::string::npos; i = buffer.find('\n', i + 1)) {
    if (!first_line_seen) step = first_line_seen = true;
    if ((i >= 1 && buffer[i - 1] == '\n') || (i >= 2 && buffer[i - 1] == '\r' && buffer[i - 2] == '\n'))
      step = true;
  }
  from = buffer.size();
  return step;
}

ReadResult ReadWholeRequest(int fd, Deadline head_deadline, Deadline deadline, std::string& pending, RawRequest& out,
                            int& parses) {
  head_deadline = std::min(head_deadline, deadline);
  std::string buffer = std::move(pending);
  pending.clear();
  HeadParseResult parsed;
  try {
    // The head is parsed when its first line or its empty line arrives (or the limit is
    // reached), not at every line end: a head sent line by line would otherwise be parsed from
    // its start once per line, quadratic up to the size limit.
    bool parse = true;
    size_t scanned = 0;
    bool first_line_seen = false;
    for (;;) {
      if (parse) {
        ++parses;
        parsed = ParseRequestHead(buffer, out.head);
        if (parsed.status != HeadStatus::kIncomplete) break;
      }
      // The request is usually there already: read first, wait only when nothing is.
      const size_t n = ReceiveAvailable(fd, buffer, kReceiveChunk);
      if (n == 0)
        return buffer.empty() ? Outcome(ReadOutcome::kClosed, "connection closed by the client")
                              : Outcome(ReadOutcome::kBadRequest, "incomplete request header");
      if (n != kNothingYet) {
        parse = HeadStepArrived(buffer, scanned, first_line_seen) || buffer.size() >= kMaxHeadBytes;
        continue;
      }
      parse = false;
      if (WaitReadable(fd, head_deadline) == WaitResult::kTimeout) {
        ReadResult r = Outcome(ReadOutcome::kTimeout, buffer.empty() ? "no request before the timeout"
                                                                     : "incomplete request header");
        r.received_any = !buffer.empty();
        return r;
      }
    }
    if (parsed.status != HeadStatus::kComplete) return FromHeadStatus(parsed);
    if (ReadResult protocol = CheckProtocol(out.head); protocol.outcome != ReadOutcome::kOk) return protocol;
    int64_t length = 0;
    if (ReadResult framing = CheckFraming(out.head, length); framing.outcome != ReadOutcome::kOk)
      return framing;
    const size_t total = out.head.head_size + static_cast<size_t>(length);
    while (buffer.size() < total) {
      WaitResult w = WaitReadable(fd, deadline);
      if (w == WaitResult::kTimeout) {
        ReadResult r = Outcome(ReadOutcome::kTimeout, "incomplete request body");
        r.received_any = true;
        return r;
      }
      if (ReceiveSome(fd, buffer, std::min(kReceiveChunk, total - buffer.size())) == 0)
        return Outcome(ReadOutcome::kBadRequest, "incomplete request body");
    }
    out.header_text = buffer.substr(0, out.head.head_size);
    out.body = buffer.substr(out.head.head_size, static_cast<size_t>(length));
    pending = buffer.substr(total);
    return {};
  } catch (const SocketError& e) {
    return Outcome(ReadOutcome::kSocketError, e.what(), e.errno_value());
  }
}

}  // namespace

ReadResult CheckProtocol(const HttpRequestHead& head) {
  // The parser has made sure of the form "HTTP/d.d".
  if (head.version[5] != '1')
    return Outcome(ReadOutcome::kVersionNotSupported, "protocol version not supported: " + head.version);
  const size_t hosts = CountFields(head, "Host");
  if (hosts > 1) return Outcome(ReadOutcome::kBadRequest, "more than one Host header field");
  if (hosts == 0 && head.version != "HTTP/1.0")
    return Outcome(ReadOutcome::kBadRequest, "no Host header field in an HTTP/1.1 request");
  return {};
}

ReadResult ReadRequest(int fd, Deadline head_deadline, Deadline deadline, std::string& pending, RawRequest& out) {
  int parses = 0;
  ReadResult r = ReadWholeRequest(fd, head_deadline, deadline, pending, out, parses);
  r.head_parses = parses;
  return r;
}

ReadResult TfrxRequestAssembler::Take(RawRequest& out, bool& complete) {
  complete = false;
  if (!head_done_) {
    // Parsed at the same steps as ReadRequest: its first line, its empty line, or the size limit.
    const bool step = HeadStepArrived(buffer_, scanned_, first_line_seen_) || buffer_.size() >= kMaxHeadBytes;
    if (!step) return {};
    HeadParseResult parsed = ParseRequestHead(buffer_, current_.head);
    if (parsed.status == HeadStatus::kIncomplete) return {};
    if (parsed.status != HeadStatus::kComplete) return FromHeadStatus(parsed);
    if (ReadResult protocol = CheckProtocol(current_.head); protocol.outcome != ReadOutcome::kOk) return protocol;
    int64_t length = 0;
    if (ReadResult framing = CheckFraming(current_.head, length); framing.outcome != ReadOutcome::kOk)
      return framing;
    head_done_ = true;
    total_ = current_.head.head_size + static_cast<size_t>(length);
  }
  if (buffer_.size() < total_) return {};
  const size_t head_size = current_.head.head_size;
  current_.header_text = buffer_.substr(0, head_size);
  current_.body = buffer_.substr(head_size, total_ - head_size);
  buffer_.erase(0, total_);
  out = std::move(current_);
  current_ = RawRequest{};
  scanned_ = 0;
  first_line_seen_ = false;
  head_done_ = false;
  total_ = 0;
  complete = true;
  return {};
}

ReadResult TfrxRequestAssembler::Ended() const {
  if (head_done_) return Outcome(ReadOutcome::kBadRequest, "incomplete request body");
  return buffer_.empty() ? Outcome(ReadOutcome::kClosed, "connection closed by the client")
                         : Outcome(ReadOutcome::kBadRequest, "incomplete request header");
}

ReadResult TfrxRequestAssembler::TimedOut() const {
  ReadResult r = Outcome(ReadOutcome::kTimeout, head_done_       ? "incomplete request body"
                                                : buffer_.empty() ? "no request before the timeout"
                                                                  : "incomplete request header");
  r.received_any = head_done_ || !buffer_.empty();
  return r;
}

int UnreadableStatus(ReadOutcome outcome) {
  switch (outcome) {
    case ReadOutcome::kTimeout: return 408;
    case ReadOutcome::kHeadTooLarge: return 431;
    case ReadOutcome::kBodyTooLarge: return 413;
    case ReadOutcome::kVersionNotSupported: return 505;
    default: return 400;
  }
}

ReadResult SplitRequest(std::string_view header_text, std::string body, RawRequest& out) {
  std::string head(header_text);
  // A record whose header lacks the closing empty line is still one whole request.
  if (head.find("\r\n\r\n") == std::string::npos) head += head.ends_with("\r\n") ? "\r\n" : "\r\n\r\n";
  HeadParseResult parsed = ParseRequestHead(head, out.head);
  if (parsed.status == HeadStatus::kIncomplete)
    return Outcome(ReadOutcome::kBadRequest, "incomplete request header");
  if (parsed.status != HeadStatus::kComplete) return FromHeadStatus(parsed);
  if (body.size() > kMaxBodyBytes) return Outcome(ReadOutcome::kBodyTooLarge, "request body too large");
  out.header_text = head.substr(0, out.head.head_size);
  out.body = std::move(body);
  return {};
}

}  // namespace rs
