/*
 * Reads the three RTF flags from the host's settings and runs the filter over a job. The job's
 * file becomes the document only when the run succeeds, and the report's name becomes the title.
 */
#include "exports/rtf/rtf_format.h"

#include "engine/model/report.h"
#include "exports/formats/run_filter.h"
#include "exports/rtf/rtf_export.h"

namespace rs::engine {

RtfSettings ReadRtfSettings(const FormatSettingsSource& settings) {
  RtfSettings s;
  s.page_breaks = settings.Flag("pagebreaks");
  s.pictures = settings.Flag("pictures");
  s.wysiwyg = settings.Flag("wysiwyg");
  return s;
}

ExportResult ExportRtf(const ExportJob& job, const RtfSettings& settings) {
  TfrxRTFExport filter;
  filter.ExportPageBreaks = settings.page_breaks;
  filter.ExportPictures = settings.pictures;
  filter.Wysiwyg = settings.wysiwyg;
  ExportResult result;
  if (RunFilter(filter, job, result)) result.document = job.file_name;
  if (job.report) result.title = job.report->ReportOptions.Name;
  return result;
}

}  // namespace rs::engine
