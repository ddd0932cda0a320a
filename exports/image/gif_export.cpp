/*
 * Writes each picture as a GIF through a paletted DIB, reduced to black and white first when
 * Monochrome, with kImageCreatorName passed to the encoder.
 */
#include "exports/image/gif_export.h"

#include "platform/image/dib.h"
#include "platform/image/encoders.h"

namespace rs::engine {

TfrxGIFExport::TfrxGIFExport() {
  DefaultExt = ".gif";
  FilterDesc = "GIF image";
}

void TfrxGIFExport::SaveImage(const Image& picture, std::ostream& out) {
  out << EncodeGif(PalettedDib(Monochrome ? BlackAndWhite(picture) : picture), kImageCreatorName);
}

}  // namespace rs::engine
