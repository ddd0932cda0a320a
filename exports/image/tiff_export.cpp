/*
 * Outside sequence mode, each saved picture goes through the base class as its own single-image
 * TIFF. In sequence mode (MultiImage without SeparateFiles), every page is drawn on its own canvas
 * and appended to sequence_ as a further image at FinishPage. Finish then writes the whole buffer
 * once, to the caller's stream or to FileName with the .tif extension.
 */
#include "exports/image/tiff_export.h"

#include "platform/file_names.h"
#include "platform/image/dib.h"
#include "platform/image/tiff_writer.h"

namespace rs::engine {

TfrxTIFFExport::TfrxTIFFExport() {
  DefaultExt = ".tif";
  FilterDesc = "TIFF image";
}

void TfrxTIFFExport::AppendImage(std::string& file, const Image& picture) const {
  AppendTiffImage(file, Monochrome ? MonochromeDib(picture) : DibFromImage(picture, 24), Resolution, kImageCreatorName);
}

void TfrxTIFFExport::SaveImage(const Image& picture, std::ostream& out) {
  std::string file;
  AppendImage(file, picture);
  out << file;
}

bool TfrxTIFFExport::Start() {
  sequence_.clear();
  FIsStreamCreated = false;
  const bool go = TfrxCustomImageExport::Start();
  // Records once whether Finish must open a file itself, which is when the caller gave no stream.
  if (go && Sequence()) FIsStreamCreated = Stream == nullptr;
  return go;
}

// A sequence draws each page on its own picture, as separate files would, without cropping.
void TfrxTIFFExport::StartPage(const TfrxReportPage& page, int index) {
  if (!Sequence()) return TfrxCustomImageExport::StartPage(page, index);
  // SeparateFiles is set only for the base call, so that it sizes a one-page canvas. It is then
  // restored so Sequence() stays true.
  SeparateFiles = true;
  TfrxCustomImageExport::StartPage(page, index);
  SeparateFiles = false;
}

void TfrxTIFFExport::FinishPage(const TfrxReportPage& page, int index) {
  if (!Sequence()) return TfrxCustomImageExport::FinishPage(page, index);
  if (!HasBitmap()) return;
  const bool crop = CropImages;
  // Cropping is switched off for this picture only, so every page in the file keeps its full size.
  CropImages = false;
  const Image picture = TakePicture();
  CropImages = crop;
  try {
    AppendImage(sequence_, picture);
  } catch (const std::exception& e) {
    // The error is reported, and the sequence goes on with the next page.
    HandleError(e.what());
  }
}

void TfrxTIFFExport::Finish() {
  if (!Sequence()) return TfrxCustomImageExport::Finish();
  try {
    if (!FIsStreamCreated) {
      *Stream << sequence_;
      return;
    }
    std::ostream* out = OpenStream(ChangeFileExt(FileName, DefaultExt));
    *out << sequence_;
    FreeStream(out);
  } catch (const std::exception& e) {
    HandleError(e.what());
  }
}

}  // namespace rs::engine
