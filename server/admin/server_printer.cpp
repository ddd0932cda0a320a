/*
 * Runs one background thread that takes print jobs from a bounded queue in arrival order, writes
 * each job's cached pages to a temporary PDF and submits it to the chosen destination. AddPrintJob
 * checks the printer name against the destination list and the queue limit before queuing; GetHTML
 * fills the print page template with session, report and printer options. The second constructor
 * takes destinations, PDF writer, limit and folder as arguments; the default one fills them from
 * CUPS and the configuration.
 */
#include "server/admin/server_printer.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <utility>

#include "platform/guid.h"
#include "platform/text/xml_escape.h"
#include "platform/print/cups_destinations.h"
#include "platform/print/print_destinations.h"
#include "server/admin/cached_pages_pdf.h"
#include "server/admin/server_log.h"
#include "server/core/config.h"
#include "server/web/server_template.h"

namespace rs {
namespace {

constexpr int64_t kDefaultPrintQueue = 100;

std::string SystemTempFolder() {
  std::error_code error;
  std::filesystem::path folder = std::filesystem::temp_directory_path(error);
  // A failed lookup falls back to /tmp; the result always ends with "/" so file names can be
  // appended.
  if (error) folder = "/tmp";
  return folder.string() + "/";
}

}  // namespace

std::string PrinterOptionLines(const std::vector<std::string>& names) {
  std::string lines;
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string n = std::to_string(i);
    lines.append("<option prn").append(n).append("value=\"").append(n).append("\">");
    lines.append(HtmlEscape(names[i])).append("</option>\r\n");
  }
  return lines;
}

TfrxServerPrinter::TfrxServerPrinter()
    : TfrxServerPrinter(
          MakeCupsDestinations(),
          [](const TfrxServerPrintJob& job, const std::string& file) {
            return WriteCachedPagesPdf(job.session, job.report, file);
          },
          [] {
            const int64_t limit = GlobalConfig().GetNumberOr("server.http.printqueue", kDefaultPrintQueue);
            // A negative setting clamps to 0, which makes every AddPrintJob report a full queue.
            return static_cast<size_t>(std::max<int64_t>(limit, 0));
          },
          SystemTempFolder()) {}

TfrxServerPrinter::TfrxServerPrinter(std::unique_ptr<PrintDestinations> destinations, PdfWriter write_pdf,
                                     QueueLimit limit, std::string temp_folder)
    : destinations_(std::move(destinations)),
      write_pdf_(std::move(write_pdf)),
      limit_(std::move(limit)),
      temp_folder_(std::move(temp_folder)),
      thread_([this] { Run(); }) {}

TfrxServerPrinter::~TfrxServerPrinter() { Terminate(); }

void TfrxServerPrinter::Terminate() {
  {
    std::lock_guard guard(lock_);
    stop_ = true;
    // Jobs still queued are dropped, not printed.
    queue_.clear();
  }
  wake_.notify_all();
  // The join is skipped on the writer thread itself, since a thread cannot join itself.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

PrintJobAdded TfrxServerPrinter::AddPrintJob(TfrxServerPrintJob job) {
  // The printers are asked before the lock is taken: the print service may be slow to answer.
  const std::vector<std::string> printers = destinations_->Names();
  // No printer given means the first listed one; with none listed the empty name matches nothing
  // and the job is refused.
  if (job.printer.empty() && !printers.empty()) job.printer = printers.front();
  if (std::find(printers.begin(), printers.end(), job.printer) == printers.end())
    return PrintJobAdded::kUnknownPrinter;
  const size_t limit = limit_();
  {
    std::lock_guard guard(lock_);
    // After Terminate every new job is answered as a full queue.
    if (stop_ || queue_.size() >= limit) return PrintJobAdded::kQueueFull;
    queue_.push_back(std::move(job));
  }
  wake_.notify_one();
  return PrintJobAdded::kQueued;
}

std::string TfrxServerPrinter::GetHTML(const std::string& session_id, const std::string& report) const {
  TfrxServerTemplate page;
  page.SetTemplate("print");
  // Both go into attribute values of the page's form.
  page.Variables().AddVariable("SESSION", HtmlEscape(session_id));
  page.Variables().AddVariable("REPORT", HtmlEscape(report));
  page.Variables().AddVariable("PRINTERS", PrinterOptionLines(destinations_->Names()));
  page.Prepare();
  return page.Text();
}

std::vector<std::string> TfrxServerPrinter::Printers() const { return destinations_->Names(); }

size_t TfrxServerPrinter::QueuedCount() const {
  std::lock_guard guard(lock_);
  return queue_.size();
}

void TfrxServerPrinter::Run() {
  for (;;) {
    TfrxServerPrintJob job;
    {
      std::unique_lock guard(lock_);
      // Stop wins over queued jobs: once set, the thread returns even if jobs remain.
      wake_.wait(guard, [this] { return stop_ || !queue_.empty(); });
      if (stop_) return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    Print(job);  // outside the lock: new jobs queue meanwhile
  }
}

void TfrxServerPrinter::Print(const TfrxServerPrintJob& job) {
  // A fresh identifier per job keeps the file name unique in the shared temporary folder.
  const std::string file = temp_folder_ + "rsprint_" + NewGuidHex() + ".pdf";
  try {
    if (!write_pdf_(job, file)) return;  // nothing cached under the identifier any more
    PrintJobOptions options;
    options.title = "Report Server:" + job.report;
    options.page_ranges = job.pages;
    options.copies = job.copies;
    options.collate = job.collate;
    options.reverse = job.reverse;
    const PrintSubmission submitted = destinations_->Submit(job.printer, file, options);
    if (!submitted.ok) LogError("Print error: printer " + job.printer + ", " + options.title + ": " + submitted.message);
  } catch (const std::exception& e) {
    LogError("Print error: printer " + job.printer + ", report " + job.report + ": " + e.what());
  }
  // The PDF is removed once it has been submitted or an exception was caught.
  std::remove(file.c_str());
}

}  // namespace rs
