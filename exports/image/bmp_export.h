// TfrxBMPExport: Windows bitmap files, 24 bits per pixel, or 1 bit when Monochrome.
#pragma once

#include "exports/image/custom_image_export.h"

namespace rs::engine {

class TfrxBMPExport final : public TfrxCustomImageExport {
 public:
  TfrxBMPExport();

 protected:
  void SaveImage(const Image& picture, std::ostream& out) override;
};

}  // namespace rs::engine
