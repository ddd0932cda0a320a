/*
 * Writes a workbook with the filter's defaults through RunFilter; the settings reader returns
 * empty settings.
 */
#include "exports/xls/xls_format.h"

#include "exports/formats/run_filter.h"
#include "exports/xls/xls_export.h"

namespace rs::engine {

XlsSettings ReadXlsSettings(const FormatSettingsSource&) { return {}; }

ExportResult ExportXls(const ExportJob& job, const XlsSettings&) {
  ExportResult result;
  xls::TfrxBIFFExport filter;
  // The document is named only when RunFilter reports success.
  if (RunFilter(filter, job, result)) result.document = job.file_name;
  return result;
}

}  // namespace rs::engine
