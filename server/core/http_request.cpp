/*
 * Reads an HTTP/1.x request head one byte at a time through a state machine that starts over from
 * byte 0 on every call. Small character-class helpers decide what the method, target, version and
 * field values accept. Field and HasField search the parsed fields, ignoring letter case.
 * ContentLengthOf checks every Content-Length field against the others.
 */
#include "server/core/http_request.h"

#include <charconv>

#include "platform/text/ascii_case.h"

namespace rs {
namespace {

bool IsTokenChar(unsigned char c) {
  if (c >= '0' && c <= '9') return true;
  // OR-ing 0x20 folds an upper-case letter to lower case, so 'A' (0x41) becomes 'a' (0x61).
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
  switch (c) {
    case '!': case '#': case '$': case '%': case '&': case '\'': case '*': case '+':
    case '-': case '.': case '^': case '_': case '`': case '|': case '~':
      return true;
    default:
      return false;
  }
}

// Space, control bytes and DEL end or break the target; bytes from 128 up pass.
bool IsTargetChar(unsigned char c) { return c > 32 && c != 127; }
bool IsFieldValueChar(unsigned char c) { return c == '\t' || (c >= 32 && c != 127); }

// Exactly one digit on each side of the dot: "HTTP/1.1" passes, while "HTTP/1.10" and "HTTP/2"
// fail.
bool IsValidVersion(std::string_view v) {
  return v.size() == 8 && v.substr(0, 5) == "HTTP/" && v[5] >= '0' && v[5] <= '9' && v[6] == '.' &&
         v[7] >= '0' && v[7] <= '9';
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

enum class State {
  kLeadingEmptyLines,
  kMethod,
  kTarget,
  kVersion,
  kRequestLineLf,
  kLineStart,
  kFieldName,
  kFieldValue,
  kFieldLf,
  kFinalLf,
};

HeadParseResult Fail(HeadStatus status, std::string error) { return {status, std::move(error)}; }

}  // namespace

std::string HttpRequestHead::Field(std::string_view name) const {
  for (const HttpHeaderField& f : fields)
    if (EqualsIgnoreCase(f.name, name)) return f.value;
  return {};
}

bool HttpRequestHead::HasField(std::string_view name) const {
  for (const HttpHeaderField& f : fields)
    if (EqualsIgnoreCase(f.name, name)) return true;
  return false;
}

HeadParseResult ParseRequestHead(std::string_view bytes, HttpRequestHead& head, size_t max_head) {
  // Resetting here means a caller with a partial head passes the whole buffer again and the parse
  // redoes it from the start.
  head = HttpRequestHead{};
  State state = State::kLeadingEmptyLines;
  std::string value;
  for (size_t i = 0; i < bytes.size(); ++i) {
    // The check comes before each byte, so a head ending exactly at byte max_head completes
    // (head_size == max_head), while one needing more fails.
    if (i >= max_head) return Fail(HeadStatus::kTooLarge, "request header too large");
    const auto c = static_cast<unsigned char>(bytes[i]);
    switch (state) {
      case State::kLeadingEmptyLines:
        if (c == '\r' || c == '\n') break;
        state = State::kMethod;
        [[fallthrough]];
      case State::kMethod:
        // An empty method is refused, and a doubled space fails in the target state, because space
        // is not a target character.
        if (c == ' ' && !head.method.empty()) {
          state = State::kTarget;
        } else if (IsTokenChar(c)) {
          head.method += static_cast<char>(c);
        } else {
          return Fail(HeadStatus::kBadRequestLine, "malformed request method");
        }
        break;
      case State::kTarget:
        if (c == ' ' && !head.target.empty()) {
          state = State::kVersion;
        } else if (IsTargetChar(c)) {
          head.target += static_cast<char>(c);
        } else {
          return Fail(HeadStatus::kBadRequestLine, "malformed request target");
        }
        break;
      case State::kVersion:
        if (c == '\r' || c == '\n') {
          if (!IsValidVersion(head.version))
            return Fail(HeadStatus::kBadRequestLine, "malformed protocol version");
          state = c == '\r' ? State::kRequestLineLf : State::kLineStart;
        } else if (head.version.size() < 8) {
          head.version += static_cast<char>(c);
        } else {
          return Fail(HeadStatus::kBadRequestLine, "malformed protocol version");
        }
        break;
      case State::kRequestLineLf:
      case State::kFieldLf:
        if (c != '\n') return Fail(HeadStatus::kBadHeaderLine, "CR without LF in the header");
        state = State::kLineStart;
        break;
      case State::kLineStart:
        if (c == '\r') {
          state = State::kFinalLf;
        } else if (c == '\n') {
          // An empty line of a bare LF ends the head as well; head_size counts every byte up to
          // and including it.
          head.head_size = i + 1;
          return {HeadStatus::kComplete, {}};
        } else if (IsTokenChar(c)) {
          head.fields.push_back({std::string(1, static_cast<char>(c)), {}});
          state = State::kFieldName;
        } else {
          // Also refuses folded continuation lines (leading blank), obsolete since RFC 7230.
          return Fail(HeadStatus::kBadHeaderLine, "malformed header field name");
        }
        break;
      case State::kFieldName:
        if (c == ':') {
          value.clear();
          state = State::kFieldValue;
        } else if (IsTokenChar(c)) {
          head.fields.back().name += static_cast<char>(c);
        } else {
          return Fail(HeadStatus::kBadHeaderLine, "malformed header field name");
        }
        break;
      case State::kFieldValue:
        if (c == '\r' || c == '\n') {
          // The value is stored only at its line end, trimmed at both ends; "a: x " gives "x".
          head.fields.back().value = TrimBlanks(value);
          state = c == '\r' ? State::kFieldLf : State::kLineStart;
        } else if (IsFieldValueChar(c) || c >= 128) {
          value += static_cast<char>(c);
        } else {
          return Fail(HeadStatus::kBadHeaderLine, "control character in a header field");
        }
        break;
      case State::kFinalLf:
        if (c != '\n') return Fail(HeadStatus::kBadHeaderLine, "CR without LF in the header");
        head.head_size = i + 1;
        return {HeadStatus::kComplete, {}};
    }
  }
  // This catches a buffer of exactly max_head bytes with no empty line yet; a longer one already
  // failed inside the loop.
  if (bytes.size() >= max_head) return Fail(HeadStatus::kTooLarge, "request header too large");
  return {HeadStatus::kIncomplete, {}};
}

int64_t ContentLengthOf(const HttpRequestHead& head) {
  int64_t result = -1;
  for (const HttpHeaderField& f : head.fields) {
    if (!EqualsIgnoreCase(f.name, "Content-Length")) continue;
    int64_t n = 0;
    const char* end = f.value.data() + f.value.size();
    auto [ptr, ec] = std::from_chars(f.value.data(), end, n);
    // from_chars takes no sign or blanks, so "+5", " 5" and "12a" fail. "-5" parses and is caught
    // by n < 0, and a value past int64_t fails through ec.
    if (f.value.empty() || ec != std::errc() || ptr != end || n < 0) return -2;
    // Repeats of the same value are accepted: "5" and "5" give 5, but "5" and "6" give -2.
    if (result >= 0 && result != n) return -2;
    result = n;
  }
  return result;
}

}  // namespace rs
