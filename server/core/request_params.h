// The parameters of a request (query string or form body): split at "&" first, then each name
// and value URL-decoded once, so values may carry encoded "&", "=", "%" and "+".
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rs {

class TfrxRequestParams {
 public:
  using Param = std::pair<std::string, std::string>;  // decoded name and value

  TfrxRequestParams() = default;
  // "a=1&b=x%26y": pieces without "=" are dropped, empty pieces skipped.
  explicit TfrxRequestParams(std::string_view text);

  // Value of the first parameter of that name (ASCII letter case ignored), which is removed;
  // empty when absent.
  std::string TakeParam(std::string_view name);

  // What TakeParam has not taken, in request order; names keep the client's spelling.
  const std::vector<Param>& Remaining() const { return params_; }

 private:
  std::vector<Param> params_;
};

}  // namespace rs
