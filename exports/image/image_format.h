// The picture formats (JPEG, BMP, GIF, TIFF, PNG) as writers of the format table: their settings
// from the host's configuration and one picture per page through ExportImages.
#pragma once

#include "exports/formats/output_format.h"
#include "exports/image/image_export_runner.h"

namespace rs::engine {

// crop, monochrome (not for GIF), quality (JPEG; 80 when empty), resolution (72 when empty),
// singlefile. Throws for a quality or resolution that is not a number.
ImageSettings ReadImageSettings(const FormatSettingsSource& settings, ImageFormat format);

// Writes the pages of job.page_range as pictures named after job.file_name; the document is the
// first page's picture (or the one tall picture).
ExportResult ExportPictures(const ExportJob& job, ImageFormat format, ImageSettings settings);

FormatWriter PictureWriter(ImageFormat format);

}  // namespace rs::engine
