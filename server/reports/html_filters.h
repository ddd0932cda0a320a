// The HTML result filters as the server runs them (see export_filters.h for the job): the table
// filter for the default HTML result and the layered HTML5 filter. Both write into the session
// folder with the site's index page and toolbar, and set the job's result page and title.
#pragma once

#include "server/reports/export_filters.h"

namespace rs {

void ExportHtmlTable(TfrxExportJob& job);
void ExportHtmlLayered(TfrxExportJob& job);

}  // namespace rs
