// The Excel XML spreadsheet (TfrxXMLExport) as a writer of the format table: its settings from the
// host's configuration (server.exports.xml.*) and the export of the whole report into one file.
#pragma once

#include <cstddef>

#include "exports/formats/output_format.h"
#include "exports/matrix/grid_limits.h"
#include "exports/xml/xml_workbook.h"

namespace rs::engine {

// Defaults are the filter's own (what `reportserver render` writes).
struct XmlSpreadsheetSettings {
  bool continuous = false;  // page header with the first page only, page footer with the last
  bool empty_lines = true;
  bool page_breaks = true;
  bool styles = true;
  bool wysiwyg = true;
  bool background = true;
  TfrxSplitToSheet split = TfrxSplitToSheet::ssNotSplit;
  int rows_count = 0;
  size_t max_cells = kDefaultMaxGridCells;
};

// continuous, emptylines, pagebreaks, styles, wysiwyg, background, splittype ("pages",
// "printonprev", "rowscount", anything else: no split), splitrowscount (read for "rowscount"
// only; 0 or less: no split), maxcells (ten million when empty; 0 or less: no limit). Throws for
// a number that is none.
XmlSpreadsheetSettings ReadXmlSpreadsheetSettings(const FormatSettingsSource& settings);

ExportResult ExportXmlSpreadsheet(const ExportJob& job, const XmlSpreadsheetSettings& settings);

}  // namespace rs::engine
