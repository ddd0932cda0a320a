// Excel 97-2003 workbooks (TfrxBIFFExport) as a writer of the format table. The format has no
// settings in the host's configuration: the server and the command line both write with the
// filter's defaults (one sheet per page, pages converted on the exporting thread).
#pragma once

#include "exports/formats/output_format.h"

namespace rs::engine {

struct XlsSettings {};

XlsSettings ReadXlsSettings(const FormatSettingsSource& settings);

// Writes job.file_name; the document is that file.
ExportResult ExportXls(const ExportJob& job, const XlsSettings& settings);

}  // namespace rs::engine
