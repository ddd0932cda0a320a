/*
 * Encodes each picture as PNG, converted to pure black and white first when Monochrome.
 */
#include "exports/image/png_export.h"

#include "platform/image/encoders.h"

namespace rs::engine {

TfrxPNGExport::TfrxPNGExport() {
  DefaultExt = ".png";
  FilterDesc = "PNG image";
}

void TfrxPNGExport::SaveImage(const Image& picture, std::ostream& out) {
  out << EncodePng(Monochrome ? BlackAndWhite(picture) : picture);
}

}  // namespace rs::engine
