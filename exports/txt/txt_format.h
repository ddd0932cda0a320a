// Plain text (TfrxSimpleTextExport) as a writer of the format table: server.exports.txt.pagebreaks,
// frames, emptylines and oemcodepage, the code pages of the host's locale settings, and one file
// of all pages at job.file_name.
#pragma once

#include "exports/formats/output_format.h"

namespace rs::engine {

// The defaults are what `reportserver render` writes: UTF-8, a form feed after each page.
struct TxtSettings {
  bool page_breaks = true;
  bool frames = false;       // off unless the site switches them on
  bool empty_lines = false;
  bool oem_codepage = false;
  int ansi_code_page = 0;
  int oem_code_page = 0;
  bool utf8 = true;
};

TxtSettings ReadTxtSettings(const FormatSettingsSource& settings);

ExportResult ExportTxt(const ExportJob& job, const TxtSettings& settings);

}  // namespace rs::engine
