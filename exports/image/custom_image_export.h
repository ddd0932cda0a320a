// TfrxCustomImageExport: draws the printable views of each page onto a picture at a chosen
// resolution and hands the picture to a subclass to encode: one picture per page (SeparateFiles,
// files report.1.jpg, report.2.jpg, ...) or one tall picture of all pages one under the other
// (at most 30000 pixels each way), optionally cropped to the area the views cover.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "engine/export/export_filter.h"
#include "platform/canvas/raster_canvas.h"
#include "platform/image/image.h"

namespace rs {
class FontService;
}

namespace rs::engine {

// The creator name that GIF comments and TIFF Software tags carry.
inline constexpr std::string_view kImageCreatorName = "VivoRedevo";
// The largest width and height of the single tall picture, in pixels.
inline constexpr int kMaxTallPicture = 30000;

class TfrxCustomImageExport : public TfrxCustomExportFilter {
 public:
  TfrxCustomImageExport();
  ~TfrxCustomImageExport() override;

  int JPEGQuality = 90;
  bool CropImages = false;
  bool Monochrome = false;
  int Resolution = 96;        // dots per inch of the pictures
  bool SeparateFiles = true;

  // Fonts of the drawing; the process-wide service unless set (must outlive the export).
  void SetFontService(FontService& fonts) { fonts_ = &fonts; }

  bool Start() override;
  void StartPage(const TfrxReportPage& page, int index) override;
  void ExportObject(const TfrxView& view) override;
  void FinishPage(const TfrxReportPage& page, int index) override;
  void Finish() override;

 protected:
  // Writes the finished picture (cropped already) in the subclass's format.
  virtual void SaveImage(const Image& picture, std::ostream& out) = 0;

  // A fresh white picture of the given size; the covered area starts empty.
  void NewBitmap(int width, int height);
  // The picture drawn so far, cropped when CropImages; nullptr-safe only while a bitmap exists.
  Image TakePicture();
  bool HasBitmap() const { return FBitmap != nullptr; }
  // Pixels of the picture in pure black and white (the same rule as the 1-bit bitmaps).
  static Image BlackAndWhite(const Image& picture);
  int CurrentPage() const { return FCurrentPage; }
  FontService& Fonts() const;

  double FDiv = 1;  // Resolution / FCurrentRes

 private:
  void SavePicture();

  std::unique_ptr<RasterCanvas> FBitmap;
  int FCurrentPage = 0;
  int FMaxX = 0, FMaxY = 0, FMinX = 0, FMinY = 0;
  int FCurrentRes = 96;
  int FYOffset = 0;
  std::string FFileSuffix;
  bool FFirstPage = false;
  double FPaperWidth = 0, FPaperHeight = 0;
  FontService* fonts_ = nullptr;
};

}  // namespace rs::engine
