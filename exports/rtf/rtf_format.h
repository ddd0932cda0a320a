// RTF (TfrxRTFExport) as a writer of the format table: its settings from the host's configuration
// (server.exports.rtf.pagebreaks, pictures, wysiwyg) and one document of all pages at
// job.file_name.
#pragma once

#include "exports/formats/output_format.h"

namespace rs::engine {

// The defaults are the filter's own (what `reportserver render` writes).
struct RtfSettings {
  bool page_breaks = true;  // page boundaries become section breaks
  bool pictures = true;     // pictures are embedded
  bool wysiwyg = true;      // the grid follows the objects' edges closely
};

RtfSettings ReadRtfSettings(const FormatSettingsSource& settings);

ExportResult ExportRtf(const ExportJob& job, const RtfSettings& settings);

}  // namespace rs::engine
