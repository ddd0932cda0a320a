/*
 * Writes each picture as a BMP: a 24-bit DIB, or, when Monochrome, the 1-bit DIB that
 * BlackAndWhite also follows.
 */
#include "exports/image/bmp_export.h"

#include "platform/image/dib.h"
#include "platform/image/encoders.h"

namespace rs::engine {

TfrxBMPExport::TfrxBMPExport() {
  DefaultExt = ".bmp";
  FilterDesc = "BMP image";
}

void TfrxBMPExport::SaveImage(const Image& picture, std::ostream& out) {
  out << EncodeBmp(Monochrome ? MonochromeDib(picture) : DibFromImage(picture, 24));
}

}  // namespace rs::engine
