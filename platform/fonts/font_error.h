// Failure of the font layer: no usable font, unreadable font file, fontconfig set-up error.
#pragma once

#include <stdexcept>

namespace rs {

class FontError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace rs
