// An expression that cannot be read or evaluated: the message names the expression and the
// position (1-based character column) where the problem is.
#pragma once

#include <string>

#include "engine/report_error.h"

namespace rs::engine {

class ExpressionError : public ReportError {
 public:
  ExpressionError(const std::string& expression, size_t position, const std::string& reason);
  const std::string& expression() const { return expression_; }
  size_t position() const { return position_; }  // 0-based byte offset
  const std::string& reason() const { return reason_; }

 private:
  std::string expression_;
  size_t position_;
  std::string reason_;
};

}  // namespace rs::engine
