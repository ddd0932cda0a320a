// The export filters the server can run, by output format. A filter is a function that writes
// the prepared pages of a report into a file (or, for per-page formats, a family of files named
// after it) and throws std::exception when it cannot.
//
// Plugging a filter in is one Register call in RegisterBuiltInExportFilters
// (export_filters.cpp). A format without a registered filter is treated like a format that is
// switched off in the configuration: the request falls back to the HTML pages.
//
// Thread safety: Global() is filled once, on first use, and read-only afterwards; Register on
// a registry of one's own (tests) is not synchronised.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "server/core/server_format.h"
#include "server/reports/output_format.h"
#include "server/reports/report_export.h"

namespace rs {
namespace engine {
class TfrxReport;
}

// One export, as the filter sees it.
struct TfrxExportJob {
  const engine::TfrxReport& report;     // prepared: its pages are in report.PreparedPages()
  TfrxServerFormat format;              // the format being written (after the fallback choice)
  const TfrxExportSettings& settings;   // filter properties read from the configuration
  std::string file_name;                // full path of the file to write
  // The prepared pages in the engine's own format when the run has them at hand (from the
  // cache, or saved for it), so the FP3 result needs no second serialisation; may be null.
  const std::string* prepared_bytes;
  const TfrxHtmlView& html;             // the HTML filters' view settings
  // Outputs. result_page starts as the document the answer names (relative to the session
  // folder, beginning with "\"); a filter that writes under another name (the HTML index file)
  // sets it. report_title is set by filters that know the report's title (HTML), body_document
  // by the HTML filters: the document the answer's index page shows, relative to the session folder.
  std::string result_page;
  std::string report_title;
  std::string body_document;
};

using TfrxExportFilter = std::function<void(TfrxExportJob& job)>;

class TfrxExportFilters {
 public:
  // The process-wide registry with the filters of this build.
  static const TfrxExportFilters& Global();

  void Register(TfrxServerFormat format, TfrxExportFilter filter) { filters_[format] = std::move(filter); }
  // Null when the format has no filter.
  const TfrxExportFilter* Find(TfrxServerFormat format) const;
  bool Has(TfrxServerFormat format) const { return Find(format) != nullptr; }

 private:
  std::map<TfrxServerFormat, TfrxExportFilter> filters_;
};

// Adds every filter of this build; Global() calls it once.
void RegisterBuiltInExportFilters(TfrxExportFilters& filters);

}  // namespace rs
