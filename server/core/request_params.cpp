/*
 * Splits a query string or form body into decoded name and value pairs, and lets a handler take
 * parameters by name, ignoring case. TakeParam removes each parameter it returns.
 */
#include "server/core/request_params.h"

#include "platform/text/ascii_case.h"
#include "server/core/config.h"
#include "server/core/url_decode.h"

namespace rs {

TfrxRequestParams::TfrxRequestParams(std::string_view text) {
  while (!text.empty()) {
    size_t amp = text.find('&');
    std::string_view piece = text.substr(0, amp);
    // The last piece has no "&" after it, so the text ends empty and the loop stops.
    text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
    size_t eq = piece.find('=');
    // A piece with no "=" or with an empty name, such as "=x", is skipped without counting toward
    // the limit.
    if (eq == std::string_view::npos || eq == 0) continue;
    // The limit is checked only on a valid pair. When the 10001st arrives, everything parsed so
    // far is dropped, so a handler finds no parameters at all.
    if (params_.size() == kMaxRequestParams) {
      too_many_ = true;
      params_.clear();
      return;
    }
    params_.emplace_back(UrlDecode(piece.substr(0, eq)), UrlDecode(piece.substr(eq + 1)));
  }
}

std::string TfrxRequestParams::TakeParam(std::string_view name) {
  const std::string wanted = LowerAscii(name);
  for (auto it = params_.begin(); it != params_.end(); ++it) {
    if (LowerAscii(it->first) == wanted) {
      std::string value = std::move(it->second);
      params_.erase(it);
      return value;
    }
  }
  return {};
}

}  // namespace rs
