// The parameters of a request (query string or form body): split at "&" first, then each name
// and value URL-decoded once, so values may carry encoded "&", "=", "%" and "+".
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rs {

// A form body may be 32 MiB; as "a=1&a=1&..." that would be millions of decoded pairs (far more
// memory than the body itself), which no real form or query needs.
inline constexpr size_t kMaxRequestParams = 10000;

class TfrxRequestParams {
 public:
  using Param = std::pair<std::string, std::string>;  // decoded name and value

  TfrxRequestParams() = default;
  // "a=1&b=x%26y": pieces without "=" are dropped, empty pieces skipped.
  // At most kMaxRequestParams parameters are kept; TooMany() tells that more were sent.
  explicit TfrxRequestParams(std::string_view text);

  bool TooMany() const { return too_many_; }

  // Value of the first parameter of that name (ASCII letter case ignored), which is removed;
  // empty when absent.
  std::string TakeParam(std::string_view name);

  // What TakeParam has not taken, in request order; names keep the client's spelling.
  const std::vector<Param>& Remaining() const { return params_; }

 private:
  std::vector<Param> params_;
  bool too_many_ = false;
};

}  // namespace rs
