// The in-process request record: a request handed to the server without a network client
// (the request header and body in; status, response header and body out). Owned by the caller;
// the worker that serves it writes the out fields before the call that serves it returns.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace rs {

class TfrxServerData {
 public:
  int32_t ErrorCode = 0;               // status of the answer
  std::vector<std::string> InParams;   // not read by the worker
  std::vector<std::string> OutParams;  // one "Name=Value" per recorded response header line
  std::string Stream;                  // request body in, answer body out
  std::string FileName;                // the file answered
  std::string Header;                  // request line and header lines, each ending in CR LF
  std::string RepHeader;               // the response header text
  std::string HTTPVer;                 // protocol text of the request
  std::chrono::system_clock::time_point LastMod{};
  std::chrono::system_clock::time_point Expires{};

  // Copies InParams, OutParams, ErrorCode, Stream and FileName.
  void Assign(const TfrxServerData& source) {
    InParams = source.InParams;
    OutParams = source.OutParams;
    ErrorCode = source.ErrorCode;
    Stream = source.Stream;
    FileName = source.FileName;
  }
};

}  // namespace rs
