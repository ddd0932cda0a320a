/*
 * Turns a format choice and settings into a configured image filter, runs it over the prepared
 * pages, and gathers the written files and errors into an ExportResult. The bool overload and
 * ExportPngPages are thin wrappers over it. ParseImageFormat maps user-typed names to formats.
 */
#include "exports/image/image_export_runner.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "engine/prepared/prepared_pages.h"
#include "exports/image/bmp_export.h"
#include "exports/image/gif_export.h"
#include "exports/image/jpeg_export.h"
#include "exports/image/png_export.h"
#include "exports/image/tiff_export.h"
#include "platform/text/ascii_case.h"

namespace rs::engine {
namespace {

std::unique_ptr<TfrxCustomImageExport> MakeFilter(ImageFormat format, const ImageSettings& settings) {
  switch (format) {
    case ImageFormat::kJpeg: return std::make_unique<TfrxJPEGExport>();
    case ImageFormat::kBmp: return std::make_unique<TfrxBMPExport>();
    case ImageFormat::kGif: return std::make_unique<TfrxGIFExport>();
    case ImageFormat::kPng: return std::make_unique<TfrxPNGExport>();
    case ImageFormat::kTiff: {
      auto tiff = std::make_unique<TfrxTIFFExport>();
      // Only TIFF has a multi-image mode, so only it reads that setting.
      tiff->MultiImage = settings.multi_image;
      return tiff;
    }
  }
  return nullptr;
}

}  // namespace

ExportResult ExportImages(const TfrxPreparedPages& pages, ImageFormat format, const ImageSettings& settings,
                          const std::string& file_name) {
  ExportResult result;
  try {
    std::unique_ptr<TfrxCustomImageExport> filter = MakeFilter(format, settings);
    filter->CropImages = settings.crop;
    filter->Monochrome = settings.monochrome;
    filter->JPEGQuality = settings.jpeg_quality;
    // Resolution is kept within 1 to 2400 dpi, so 0 becomes 1 and 5000 becomes 2400. FDiv
    // therefore stays positive.
    filter->Resolution = std::clamp(settings.resolution, 1, 2400);
    filter->SeparateFiles = settings.separate_files;
    filter->PageNumbers = settings.page_range;
    filter->ExportNotPrintable = settings.export_not_printable;
    filter->FileName = file_name;
    // A false return is reported as a missing file name, and no files are collected.
    if (!ExportPages(pages, *filter)) {
      result.errors.push_back("no file name to export to");
      return result;
    }
    result.files = filter->Files;
    result.errors = filter->Errors;
    // A run without errors but without files is turned into a failure. So ok() implies files is
    // non-empty, which the overload below relies on for front().
    if (result.ok() && result.files.empty()) result.errors.push_back("no page to export");
  } catch (const std::exception& e) {
    result.errors.push_back(e.what());
  }
  return result;
}

bool ExportImages(const TfrxPreparedPages& pages, ImageFormat format, const ImageSettings& settings,
                  const std::string& file_name, std::string* first_file) {
  const ExportResult result = ExportImages(pages, format, settings, file_name);
  // The name is set even on failure, to an empty string.
  if (first_file) *first_file = result.ok() ? result.files.front() : std::string();
  return result.ok();
}

ExportResult ExportPngPages(const TfrxPreparedPages& pages, const std::string& file_name, int resolution) {
  ImageSettings settings;
  // All other settings keep their defaults: separate files, no crop, every page.
  settings.resolution = resolution;
  return ExportImages(pages, ImageFormat::kPng, settings, file_name);
}

bool ParseImageFormat(const std::string& name, ImageFormat* format) {
  // Matching ignores ASCII case, so "TIFF" and "Tif" both give kTiff. On false, *format is left
  // untouched.
  const std::string lower = LowerAscii(name);
  if (lower == "jpg" || lower == "jpeg") *format = ImageFormat::kJpeg;
  else if (lower == "bmp") *format = ImageFormat::kBmp;
  else if (lower == "gif") *format = ImageFormat::kGif;
  else if (lower == "tif" || lower == "tiff") *format = ImageFormat::kTiff;
  else if (lower == "png") *format = ImageFormat::kPng;
  else return false;
  return true;
}

}  // namespace rs::engine
