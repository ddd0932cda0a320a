// The spreadsheet and document filters as the server runs them: Excel XML, OpenDocument
// spreadsheet and text, with the settings of server.exports.xml, .ods and .odt. A filter's
// error (a grid past the cell budget, a file that cannot be written) is raised, so that the run
// records it as an export error instead of answering with a broken file.
#pragma once

namespace rs {

struct TfrxExportJob;

void ExportExcelXml(TfrxExportJob& job);
void ExportOpenDocumentSpreadsheet(TfrxExportJob& job);
void ExportOpenDocumentText(TfrxExportJob& job);

}  // namespace rs
