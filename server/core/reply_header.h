// The header lines of an answer, in the fixed order and spelling clients of this server rely on.
// Pure functions: the worker gathers the facts, these build the text.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace rs {

constexpr const char* kServerName = "VivoRedevo VCL Enterprise";
constexpr const char* kPoweredBy = "X-Powered-By: VivoRedevoServer/6.9.15";

struct HeaderLine {
  std::string text;    // "Name: value"
  std::string name;    // for the in-process record, empty when the line is not recorded
  std::string value;
};

// What decides the standard lines after the status line.
struct ReplyFacts {
  int status = 0;
  std::string mime_type;
  bool export_redirect = false;       // Content-Disposition with the file name
  std::string file_name;              // the answered document, root-relative
  bool no_cache_header = false;
  bool redirect = false;
  std::chrono::system_clock::time_point file_date{};
  bool gzip = false;                  // Content-Encoding: gzip
  std::string location;               // for redirects
  bool is_report = false;
  std::string session_id;             // SessionId line of report answers
  bool record_fields = true;          // fill HeaderLine::name and value (for the in-process record)
};

// The reason text after the status code (with its leading blank) or empty; control characters of
// a report message become blanks so the status line stays one line.
std::string ReasonFor(int status, const std::string& report_message);

// Status line: version + " " + status + reason.
std::string StatusLine(const std::string& http_version, int status, const std::string& reason);

// Lines Server … SessionId for answers whose reason is empty.
std::vector<HeaderLine> StandardHeaderLines(const ReplyFacts& facts);

// The Location value of a report result: relative, each value percent-encoded on its own.
std::string ResultLocation(const std::string& report_name, const std::string& dialog_session_id,
                           const std::string& result_page, const std::string& session_id);

}  // namespace rs
