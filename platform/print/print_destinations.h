// The printers of the server machine as the print queue sees them: a list of destination names
// and a way to hand one PDF file to one of them. The system's print service (CUPS) stands behind
// it in the server; tests put a fake in its place, so the queue is tested without a print service.
#pragma once

#include <string>
#include <vector>

namespace rs {

// How a print job is to come out of the printer.
struct PrintJobOptions {
  std::string title;        // the job's name in the printer's queue
  std::string page_ranges;  // "1,3,5-7" (normalised by NormalizePageRanges); empty: every page
  int copies = 1;
  bool collate = true;      // whole copies one after the other rather than each page n times
  bool reverse = false;     // last page first
};

// The outcome of handing a file to a destination.
struct PrintSubmission {
  bool ok = false;
  int job_id = 0;       // the print service's number for the job, when ok
  std::string message;  // the print service's reason, when not ok
};

// Thread safety: implementations may be called from any thread, and from several at once.
class PrintDestinations {
 public:
  virtual ~PrintDestinations() = default;
  // The names of the installed printers, in the order a user should see them. Empty when there
  // are none or the print service cannot be reached.
  virtual std::vector<std::string> Names() const = 0;
  // Hands the PDF file to the named printer. The file may be removed once this returns.
  virtual PrintSubmission Submit(const std::string& printer, const std::string& pdf_file,
                                 const PrintJobOptions& options) = 0;
};

}  // namespace rs
