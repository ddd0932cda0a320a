// TfrxGIFExport: GIF89a files of the picture reduced to 256 colours, LZW-coded, with the
// creator's name in a comment extension (layout in platform/image/gif_encoder.cpp).
#pragma once

#include "exports/image/custom_image_export.h"

namespace rs::engine {

class TfrxGIFExport final : public TfrxCustomImageExport {
 public:
  TfrxGIFExport();

 protected:
  void SaveImage(const Image& picture, std::ostream& out) override;
};

}  // namespace rs::engine
