// The server's print queue: print jobs for results in the report cache, printed one at a time, in
// the order they came, on a thread of their own; and the page on which a browser user picks the
// printer, pages and copies.
//
// A job is printed by writing the cached pages as one PDF file and handing it to the chosen
// printer with its page ranges, copies, collation and order as job options. Printing happens
// outside the queue's lock, so adding a job never waits for a print to finish. The queue is
// bounded: a job beyond the limit is refused, not queued. Jobs still waiting at shut-down are
// dropped unprinted.
//
// Thread safety: AddPrintJob, GetHTML, Printers and QueuedCount may be called from any thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace rs {

class PrintDestinations;

struct TfrxServerPrintJob {
  std::string session;  // the cache identifier of the result to print
  std::string report;   // the report's name, for the job's title
  std::string printer;  // an installed printer's name
  std::string pages;    // normalised page ranges ("1,3,5-7"); empty: every page
  int copies = 1;
  bool collate = true;
  bool reverse = false;
};

enum class PrintJobAdded {
  kQueued,
  kQueueFull,       // the queue holds its limit of waiting jobs already
  kUnknownPrinter,  // no installed printer has that name
};

class TfrxServerPrinter {
 public:
  // Writes the job's pages as one PDF file at `file`; false, writing nothing, when there are no
  // pages to print (the cache no longer holds the result). May throw; the job is then dropped
  // and the error logged.
  using PdfWriter = std::function<bool(const TfrxServerPrintJob& job, const std::string& file)>;
  // The most jobs that may wait at once; read each time a job is added.
  using QueueLimit = std::function<size_t()>;

  // The server's queue: the print service's printers, the report cache's pages through the PDF
  // writer, the limit from server.http.printqueue (default 100).
  TfrxServerPrinter();
  // temp_folder: where the PDF files wait while they are handed over (ends in "/").
  TfrxServerPrinter(std::unique_ptr<PrintDestinations> destinations, PdfWriter write_pdf, QueueLimit limit,
                    std::string temp_folder);
  ~TfrxServerPrinter();
  TfrxServerPrinter(const TfrxServerPrinter&) = delete;
  TfrxServerPrinter& operator=(const TfrxServerPrinter&) = delete;

  // Queues the job (an empty printer name means the first installed printer).
  PrintJobAdded AddPrintJob(TfrxServerPrintJob job);
  // The "print" page for a cached result: SESSION, REPORT and one PRINTERS option line per
  // installed printer.
  std::string GetHTML(const std::string& session_id, const std::string& report) const;
  std::vector<std::string> Printers() const;
  size_t QueuedCount() const;
  // Stops the thread after the job it is printing; the jobs still waiting are dropped.
  void Terminate();

 private:
  void Run();
  void Print(const TfrxServerPrintJob& job);

  std::unique_ptr<PrintDestinations> destinations_;
  PdfWriter write_pdf_;
  QueueLimit limit_;
  std::string temp_folder_;

  mutable std::mutex lock_;
  std::condition_variable wake_;
  std::deque<TfrxServerPrintJob> queue_;  // guarded by lock_
  bool stop_ = false;                      // guarded by lock_
  std::thread thread_;
};

// The "print" page's printer lines: for printer i (from 0) named n,
// "<option prn" i "value=\"" i "\">" n "</option>" CR LF, the name HTML-escaped.
std::string PrinterOptionLines(const std::vector<std::string>& names);

TfrxServerPrinter* GlobalPrinter();
void SetGlobalPrinter(TfrxServerPrinter* printer);

}  // namespace rs
