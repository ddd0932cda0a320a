// TfrxJPEGExport: baseline JPEG files at JPEGQuality (1..100).
#pragma once

#include "exports/image/custom_image_export.h"

namespace rs::engine {

class TfrxJPEGExport final : public TfrxCustomImageExport {
 public:
  TfrxJPEGExport();

 protected:
  void SaveImage(const Image& picture, std::ostream& out) override;
};

}  // namespace rs::engine
