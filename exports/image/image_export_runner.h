// One call from prepared pages to picture files, for the command line and the server.
//
// ExportImages writes `file_name` as the filter would: with separate_files, one file per page
// named with ".<page>" before the extension (report.jpg -> report.1.jpg, report.2.jpg, ...);
// otherwise one tall picture (or, for TIFF with multi_image, one image per page) in file_name
// itself. The extension of file_name is replaced by the format's (".jpg", ".bmp", ".gif",
// ".tif", ".png"). Never raises: failures are in the result.
#pragma once

#include <string>

#include "engine/export/export_result.h"

namespace rs::engine {

class TfrxPreparedPages;

enum class ImageFormat { kJpeg, kBmp, kGif, kTiff, kPng };

struct ImageSettings {
  bool crop = false;
  bool monochrome = false;       // ignored for GIF by the server's settings, honoured here
  int jpeg_quality = 90;
  int resolution = 96;           // dots per inch
  bool separate_files = true;    // false: one tall picture ("singlefile")
  bool multi_image = false;      // TIFF without separate files: one image per page in one file
  std::string page_range;        // "1,3,5-7"; empty for all pages
  bool export_not_printable = false;
};

// The result's files are in page order; files.front() is the first page's.
ExportResult ExportImages(const TfrxPreparedPages& pages, ImageFormat format, const ImageSettings& settings,
                               const std::string& file_name);

// The same with the first file's name in *first_file (empty on failure); true when it worked.
bool ExportImages(const TfrxPreparedPages& pages, ImageFormat format, const ImageSettings& settings,
                  const std::string& file_name, std::string* first_file);

// One PNG per page at `resolution` dots per inch, for looking at pages: out/page.png gives
// out/page.1.png, out/page.2.png, ...
ExportResult ExportPngPages(const TfrxPreparedPages& pages, const std::string& file_name, int resolution = 96);

// The format for a name as users write it ("jpg", "JPEG", "bmp", "gif", "tif", "tiff", "png");
// false for anything else.
bool ParseImageFormat(const std::string& name, ImageFormat* format);

}  // namespace rs::engine
