// Fuzzes a whole request through the connection worker (in-process, as the server component's Get
// does): parsing, authentication, routing, files, SSI and the answer's header. Whatever comes in,
// every header line of the answer stays one line without control characters.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "server/core/config.h"
#include "server/core/http_server.h"
#include "server/core/server_data.h"
#include "server/web/server_variables.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// The server and its document tree are built once, on first use, and kept for the whole process.
// The configuration is loaded into GlobalConfig before the server is constructed.
rs::TfrxHTTPServer& Server() {
  static rs::TfrxHTTPServer* server = [] {
    // The process id in the folder name keeps parallel fuzzing processes from sharing a tree.
    const std::string root = std::filesystem::temp_directory_path().string() + "/fuzz_http_serve_" +
                             std::to_string(::getpid()) + "/";
    rs::ForceDirectories(root + "htdocs/sub");
    // index.html uses both an echo and an include, so every request for the root runs both SSI
    // paths, and the include reaches the sub folder.
    rs::WriteWholeFile(root + "htdocs/index.html",
                       "<p><!--#echo var=\"SERVER_NAME\"--><!--#include virtual=\"sub/part.inc\"--></p>");
    rs::WriteWholeFile(root + "htdocs/sub/part.inc", "part");
    rs::WriteWholeFile(root + "htdocs/sub/index.html", "sub index");
    rs::WriteWholeFile(root + "htdocs/a.txt", "plain");
    // Compression, cookie authentication, the no-cache header and a login are all switched on, so
    // requests can reach those code paths.
    const std::string xml =
        "<servers><server><http desc=\"h\">"
        "<set name=\"port\" value=\"0\"/><set name=\"sessiontimeout\" value=\"600\"/>"
        "<set name=\"sockettimeout\" value=\"1\"/><set name=\"nocacheheader\" value=\"yes\"/>"
        "<set name=\"compression\" value=\"yes\"/><set name=\"mic\" value=\"yes\"/>"
        "<set name=\"allowprint\" value=\"yes\"/>"
        "<set name=\"rootpath\" value=\"" + root + "htdocs/\"/><set name=\"indexfile\" value=\"index.html\"/>"
        "<set name=\"templatespath\" value=\"" + root + "templates/\"/></http>"
        "<security desc=\"s\"><set name=\"login\" value=\"admin\"/><set name=\"password\" value=\"pw\"/>"
        "<set name=\"cookieauth\" value=\"yes\"/></security></server></servers>";
    Check(rs::GlobalConfig().LoadFromStream(xml) == rs::S_OK_CODE);
    // Static because hooks keep only a pointer to it, and the server outlives this lambda.
    static rs::TfrxServerVariables variables;
    variables.AddVariable("SERVER_NAME", "fuzz");
    rs::TfrxServerHooks hooks;
    hooks.variables = &variables;
    return new rs::TfrxHTTPServer(hooks);
  }();
  return *server;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The input is split at the first blank line into the head, with its terminator, and the body.
  // Without a blank line the whole input becomes the header and Stream stays empty.
  const size_t end = bytes.find("\r\n\r\n");
  rs::TfrxServerData request;
  request.Header = std::string(bytes.substr(0, end == std::string_view::npos ? bytes.size() : end + 4));
  if (end != std::string_view::npos) request.Stream = std::string(bytes.substr(end + 4));
  Check(Server().ServeInProcess(request));
  const std::string& header = request.RepHeader;
  Check(header.ends_with("\r\n\r\n"));
  size_t start = 0;
  // Each CR LF-ended line is checked for control characters. The final empty line has start equal
  // to eol, so no byte of it is checked.
  for (size_t eol = header.find("\r\n"); eol != std::string::npos; eol = header.find("\r\n", start)) {
    for (size_t i = start; i < eol; ++i) {
      const auto c = static_cast<unsigned char>(header[i]);
      Check(c >= 32 && c != 127);
    }
    start = eol + 2;
  }
  // A HEAD answer has the length of the body it leaves out.
  Check(request.ErrorCode != 200 || request.Stream.empty() || header.find("Content-length: " + std::to_string(request.Stream.size())) !=
                                        std::string::npos);
  return 0;
}
