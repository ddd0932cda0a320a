// The OpenDocument spreadsheet and text (TfrxODSExport, TfrxODTExport) as writers of the format
// table: their settings from the host's configuration (server.exports.ods.*, .odt.*) and the
// export of the whole report into one package.
#pragma once

#include <cstddef>

#include "exports/formats/output_format.h"
#include "exports/matrix/grid_limits.h"
#include "exports/odf/odf_content.h"

namespace rs::engine {

// Defaults are the filter's own (what `reportserver render` writes).
struct OpenDocumentSettings {
  bool continuous = false;  // page header with the first page only, page footer with the last
  bool empty_lines = true;
  bool page_breaks = true;
  bool wysiwyg = true;
  bool background = true;
  size_t max_cells = kDefaultMaxGridCells;
};

// continuous, emptylines, pagebreaks, wysiwyg, background, maxcells (ten million when empty; 0 or
// less: no limit). Throws for a number that is none.
OpenDocumentSettings ReadOpenDocumentSettings(const FormatSettingsSource& settings);

ExportResult ExportOpenDocument(const ExportJob& job, OdfKind kind, const OpenDocumentSettings& settings);

FormatWriter OpenDocumentWriter(OdfKind kind);

}  // namespace rs::engine
