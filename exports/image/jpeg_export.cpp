/*
 * Encodes each picture as JPEG at JPEGQuality, converted to pure black and white first when
 * Monochrome.
 */
#include "exports/image/jpeg_export.h"

#include "platform/image/encoders.h"

namespace rs::engine {

TfrxJPEGExport::TfrxJPEGExport() {
  DefaultExt = ".jpg";
  FilterDesc = "JPEG image";
}

void TfrxJPEGExport::SaveImage(const Image& picture, std::ostream& out) {
  out << EncodeJpeg(Monochrome ? BlackAndWhite(picture) : picture, JPEGQuality);
}

}  // namespace rs::engine
