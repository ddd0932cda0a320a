/*
 * Reads picture settings from the host's configuration with their defaults and runs ExportImages
 * for a job, reporting the first file as the document. PictureWriter binds both to one format.
 */
#include "exports/image/image_format.h"

namespace rs::engine {

ImageSettings ReadImageSettings(const FormatSettingsSource& settings, ImageFormat format) {
  ImageSettings image;
  image.crop = settings.Flag("crop");
  // GIF keeps monochrome false whatever the configuration says.
  if (format != ImageFormat::kGif) image.monochrome = settings.Flag("monochrome");
  if (format == ImageFormat::kJpeg) image.jpeg_quality = settings.Number("quality", 80);
  // These defaults differ from ImageSettings: 72 dpi here instead of 96, and JPEG quality 80
  // instead of 90.
  image.resolution = settings.Number("resolution", 72);
  image.separate_files = !settings.Flag("singlefile");
  return image;
}

ExportResult ExportPictures(const ExportJob& job, ImageFormat format, ImageSettings settings) {
  settings.page_range = job.page_range;
  ExportResult result = ExportImages(*job.pages, format, settings, job.file_name);
  // ok() guarantees at least one file, so front() is the first page's picture or the single tall
  // one.
  if (result.ok()) result.document = result.files.front();
  return result;
}

FormatWriter PictureWriter(ImageFormat format) {
  return MakeWriter([format](const FormatSettingsSource& s) { return ReadImageSettings(s, format); },
                    [format](const ExportJob& job, const ImageSettings& s) { return ExportPictures(job, format, s); });
}

}  // namespace rs::engine
