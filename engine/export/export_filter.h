// TfrxCustomExportFilter: the base of the export filters and the protocol that drives them.
//
// ExportPages calls, in order: Start (false stops the export), then for each page of the range
// StartPage(page, index), ExportObject(view) for each view of the page that is visible to
// exports (document order), FinishPage(page, index), and at the end Finish. Output goes to
// Stream when one is set, else to streams the IOTransport opens by name (files by default).
// A filter instance serves one export at a time, on one thread.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/export/io_transport.h"
#include "engine/model/report_page.h"
#include "engine/model/view.h"

namespace rs::engine {

class TfrxPreparedPages;
class TfrxReport;

class TfrxCustomExportFilter {
 public:
  TfrxCustomExportFilter();
  virtual ~TfrxCustomExportFilter();
  TfrxCustomExportFilter(const TfrxCustomExportFilter&) = delete;
  TfrxCustomExportFilter& operator=(const TfrxCustomExportFilter&) = delete;

  std::string FileName;              // where the output goes when Stream is not set
  std::ostream* Stream = nullptr;    // not owned
  std::string PageNumbers;           // "1,3,5-7"; empty for all pages
  bool ExportNotPrintable = false;   // export views that are not printable too
  // Page headers only with the first page exported and page footers only with the last, for
  // continuous output (one long sheet rather than pages).
  bool SuppressPageHeadersFooters = false;
  bool UseFileCache = false;
  bool SlaveExport = false;          // writes into another filter's output: one plain document
  std::string DefaultPath;           // the folder of a FileName without one (plain text export)
  std::string DefaultExt;            // with the dot: ".jpg"
  std::string FilterDesc;
  std::vector<std::string> Files;    // names of the files written, in order
  // The report the pages came from: its name, options and text measurement; may be null. The
  // filter's errors are collected in Errors; with a report that is not in silent mode an error
  // is also raised (ReportError), as the engine does with its own.
  const TfrxReport* Report = nullptr;
  std::vector<std::string> Errors;

  // Replaces the file transport; not owned, must outlive the export.
  void SetIOTransport(TfrxIOTransport* transport) { transport_ = transport; }
  TfrxIOTransport& IOTransport() { return *transport_; }

  // The prepared pages being exported (set by ExportPages); nullptr outside an export.
  const TfrxPreparedPages* Pages() const { return pages_; }
  void SetPages(const TfrxPreparedPages* pages) { pages_ = pages; }

  virtual bool Start() = 0;
  virtual void StartPage(const TfrxReportPage& page, int index);
  virtual void ExportObject(const TfrxView& view);
  virtual void FinishPage(const TfrxReportPage& page, int index);
  virtual void Finish();

 protected:
  // A stream for the file `name` through the transport, recorded in Files.
  std::ostream* OpenStream(const std::string& name);
  void FreeStream(std::ostream* stream);
  // Records an error as described for Report and Errors; the report is never written.
  void HandleError(const std::string& message);

 private:
  std::unique_ptr<TfrxIOTransport> own_transport_;
  TfrxIOTransport* transport_;
  const TfrxPreparedPages* pages_ = nullptr;
};

// Runs the calling protocol over the pages of filter.PageNumbers. False when Start refused.
bool ExportPages(const TfrxPreparedPages& pages, TfrxCustomExportFilter& filter);

}  // namespace rs::engine
