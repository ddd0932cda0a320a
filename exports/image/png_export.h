// TfrxPNGExport: PNG files, for viewing pages (not one of the server's formats).
#pragma once

#include "exports/image/custom_image_export.h"

namespace rs::engine {

class TfrxPNGExport final : public TfrxCustomImageExport {
 public:
  TfrxPNGExport();

 protected:
  void SaveImage(const Image& picture, std::ostream& out) override;
};

}  // namespace rs::engine
