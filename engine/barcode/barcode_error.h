// Raised by the barcode encoders for text a symbology cannot carry.
#pragma once

#include <stdexcept>

namespace rs::engine {

class BarcodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace rs::engine
