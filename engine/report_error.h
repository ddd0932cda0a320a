// The one exception type the engine raises: a report problem with a readable message that
// already names what and where ("orders.fr3:12: unknown band kind ..."). Callers show it as is.
#pragma once

#include <stdexcept>
#include <string>

namespace rs::engine {

class ReportError : public std::runtime_error {
 public:
  explicit ReportError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace rs::engine
