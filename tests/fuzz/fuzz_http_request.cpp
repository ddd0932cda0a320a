// Fuzzes everything a request's bytes pass through before a file is touched: the head parser,
// framing, the parameter splitter, URL decoding and the path rules.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "server/core/http_request.h"
#include "server/core/path_rules.h"
#include "server/core/request_params.h"
#include "server/core/text_escape.h"
#include "server/core/url_decode.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  rs::HttpRequestHead head;
  const rs::HeadParseResult result = rs::ParseRequestHead(bytes, head, 4096);
  if (result.status != rs::HeadStatus::kComplete) return 0;
  Check(head.head_size <= bytes.size() && head.head_size <= 4096);
  Check(!head.method.empty() && !head.target.empty() && head.version.size() == 8);
  // The same head parsed again, byte by byte growing, must give the same answer at its end.
  rs::HttpRequestHead again;
  Check(rs::ParseRequestHead(bytes.substr(0, head.head_size), again, 4096).status == rs::HeadStatus::kComplete);
  Check(again.fields.size() == head.fields.size());
  for (const rs::HttpHeaderField& f : head.fields) {
    Check(f.value.find('\r') == std::string::npos && f.value.find('\n') == std::string::npos);
    Check(rs::EscapeControlChars(f.value).find('\n') == std::string::npos);
  }
  (void)rs::ContentLengthOf(head);
  const std::string_view target = head.target;
  const size_t question = target.find('?');
  const std::string path = rs::UrlDecode(target.substr(0, question));
  if (!rs::EscapesRoot(path)) Check(path.find("/../") == std::string::npos && !path.starts_with("../"));
  (void)rs::RootRelative(path);
  (void)rs::IsAbsolutePath(path);
  if (question != std::string_view::npos) {
    rs::TfrxRequestParams params(target.substr(question + 1));
    (void)params.TakeParam("report");
    (void)params.TakeParam("format");
    for (const auto& [name, value] : params.Remaining()) Check(!name.empty());
  }
  Check(rs::PercentEncodeQueryValue(path).find_first_of("\r\n &+#") == std::string::npos);
  return 0;
}
