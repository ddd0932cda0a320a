// TfrxTIFFExport: baseline TIFF files, uncompressed, 24-bit RGB or 1-bit when Monochrome
// (layout in platform/image/tiff_writer.cpp). With MultiImage and without SeparateFiles every
// page is its own image (directory) of one file; otherwise each saved picture is one file.
#pragma once

#include <string>

#include "exports/image/custom_image_export.h"

namespace rs::engine {

class TfrxTIFFExport final : public TfrxCustomImageExport {
 public:
  TfrxTIFFExport();

  bool MultiImage = false;

  bool Start() override;
  void StartPage(const TfrxReportPage& page, int index) override;
  void FinishPage(const TfrxReportPage& page, int index) override;
  void Finish() override;

 protected:
  void SaveImage(const Image& picture, std::ostream& out) override;

 private:
  bool Sequence() const { return MultiImage && !SeparateFiles; }
  void AppendImage(std::string& file, const Image& picture) const;

  std::string sequence_;  // the multi-image file being built
  bool FIsStreamCreated = false;
};

}  // namespace rs::engine
