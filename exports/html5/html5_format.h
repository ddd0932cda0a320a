// Layered HTML5 (TfrxHTML5DivExport) as a writer of the format table: its setting from the host's
// configuration (server.exports.html.picsformat) and the export, stand-alone or for a host's
// browser pages.
//
// Stand-alone (job.browser null) it writes one HTML5 document of all pages at job.file_name, with
// the report's outline when the report shows it. For a host it writes one file per page
// (index.N.html beside job.file_name) with the host's toolbar and, unless one file per page was
// asked for, joins them into the document the host's index page frames.
#pragma once

#include "exports/formats/output_format.h"
#include "exports/html5/picture.h"

namespace rs::engine {

// The default is the filter's own (what `reportserver render` writes).
struct Html5Settings {
  TfrxPictureFormat picture_format = TfrxPictureFormat::pfPNG;
};

// picsformat: "bmp", "jpeg", a metafile for "emf" or "wmf", PNG for anything else (the layered
// filter has no GIF).
Html5Settings ReadHtml5Settings(const FormatSettingsSource& settings);

ExportResult ExportHtml5(const ExportJob& job, const Html5Settings& settings);

}  // namespace rs::engine
