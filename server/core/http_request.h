// The head of an HTTP/1.x request (request line and header fields) and its parser.
//
// The parser is a byte loop over a buffer that may hold only part of the head: it answers
// kIncomplete until the empty line has arrived, so the reader can call it again after each
// receive. Field names are matched at the start of a line, letter case ignored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rs {

struct HttpHeaderField {
  std::string name;
  std::string value;  // without leading and trailing blanks
};

struct HttpRequestHead {
  std::string method;
  std::string target;   // as sent, still URL-encoded
  std::string version;  // "HTTP/1.1"
  std::vector<HttpHeaderField> fields;
  size_t head_size = 0;  // bytes through the empty line

  // Value of the first field of that name (letter case ignored); empty when absent.
  std::string Field(std::string_view name) const;
  bool HasField(std::string_view name) const;
};

enum class HeadStatus {
  kComplete,
  kIncomplete,      // no empty line yet
  kBadRequestLine,  // malformed method, target or version
  kBadHeaderLine,   // malformed field line
  kTooLarge,        // the head exceeds the limit before its empty line
};

struct HeadParseResult {
  HeadStatus status = HeadStatus::kIncomplete;
  std::string error;  // what was wrong, for the log and the status reason
};

constexpr size_t kMaxHeadBytes = 64 * 1024;

// Parses bytes[0..] as a request head into head (overwritten). Lines end in CR LF or LF.
HeadParseResult ParseRequestHead(std::string_view bytes, HttpRequestHead& head,
                                 size_t max_head = kMaxHeadBytes);

// The Content-Length of a complete head: -1 when absent, -2 when malformed or conflicting.
int64_t ContentLengthOf(const HttpRequestHead& head);

}  // namespace rs
