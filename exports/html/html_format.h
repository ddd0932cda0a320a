// HTML tables (TfrxHTMLExport) as a writer of the format table: its settings from the host's
// configuration (server.exports.html.*) and the export, stand-alone or for a host's browser pages.
//
// Stand-alone (job.browser null) it writes complete documents: job.file_name (report.html) with
// its pictures in report.files/, or with view.multipage one file per page and a frame set with a
// navigator in job.file_name. For a host it writes the fragments the host's index page shows, with
// the host's toolbar at the top of each page, and names the document the index page frames.
#pragma once

#include <string>

#include "exports/formats/output_format.h"
#include "exports/html/html_pictures.h"

namespace rs::engine {

// Defaults are the filter's own (what `reportserver render` writes).
struct HtmlTableSettings {
  bool fixed_width = true;
  bool pics_in_same_folder = false;
  TfrxHTMLPictureType picture_type = TfrxHTMLPictureType::gpPNG;
  bool export_pictures = true;
  bool export_styles = true;
  bool background = false;
  std::string url_target;
};

// fixedwidth, allinonefolder, picsformat, pictures, styles, background, urltarget. A browser
// shows no metafiles: picsformat gives them only when it says "emf" or "wmf"; values that are no
// known picture format ("jpg", empty) give PNG.
HtmlTableSettings ReadHtmlTableSettings(const FormatSettingsSource& settings);

ExportResult ExportHtmlTable(const ExportJob& job, const HtmlTableSettings& settings);

}  // namespace rs::engine
