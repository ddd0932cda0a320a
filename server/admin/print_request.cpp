/*
 * Decides a browser print request apart from the connection. For prn "2" it first takes and checks
 * the form's copies, pages and printer fields. Every request must then name a permitted report and
 * a cache identifier whose cached result, if still held, belongs to that report. prn "1" gets the
 * print page; otherwise the result page is named and, while the cache holds the result, a job goes
 * to the printer's queue, whose answer can still become a refusal.
 */
#include "server/admin/print_request.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "platform/print/print_job_options.h"
#include "server/admin/server_printer.h"
#include "server/core/request_params.h"

namespace rs {
namespace {

constexpr int kMaxCopies = 999;

PrintAnswer Refuse(int status, std::string message) {
  PrintAnswer answer;
  answer.status = status;
  answer.message = std::move(message);
  return answer;
}

// Accepts only a whole decimal string from 1 to kMaxCopies: "3x" fails the end check, "1000" the
// range check, and an empty string gives nothing.
std::optional<int> Copies(const std::string& text) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < 1 || value > kMaxCopies) return std::nullopt;
  return value;
}

// Report names as the cache keeps them: the client's "\" as "/".
std::string CacheForm(std::string report) {
  std::replace(report.begin(), report.end(), '\\', '/');
  return report;
}

}  // namespace

PrintAnswer AnswerPrintRequest(const PrintRequest& request, TfrxRequestParams& params, TfrxServerPrinter* printer,
                               const std::function<std::string(const std::string& id)>& report_name_of_id) {
  TfrxServerPrintJob job;
  if (request.prn == "2") {
    const std::optional<int> copies = Copies(params.TakeParam("copies"));
    if (!copies) return Refuse(400, "copies must be a number from 1 to " + std::to_string(kMaxCopies));
    job.copies = *copies;
    const std::optional<std::string> pages = NormalizePageRanges(params.TakeParam("pages"));
    if (!pages) return Refuse(400, "pages must be page numbers and ranges such as 1,3,5-7");
    job.pages = *pages;
    job.collate = params.TakeParam("collate") == "1";
    job.reverse = params.TakeParam("reverse") == "1";
    job.printer = params.TakeParam("printer");
  }
  if (request.report.empty() || !request.permitted(request.report))
    return Refuse(403, "the report may not be printed by this client");
  if (request.cache_id.empty()) return Refuse(400, "the print request names no cached result (cacheid)");
  // A result the cache still holds must be the named report's; one it no longer holds prints
  // nothing, whoever asks.
  const std::string cached_report = report_name_of_id(request.cache_id);
  // The cache keeps "/" where the client sends "\", so "Sales\a.fr3" is compared as "Sales/a.fr3".
  if (!cached_report.empty() && cached_report != CacheForm(request.report))
    return Refuse(403, "the cached result belongs to another report");
  if (!printer) return Refuse(503, "printing is not available");
  PrintAnswer answer;
  if (request.prn == "1") {
    answer.page = printer->GetHTML(request.cache_id, request.report);
    return answer;
  }
  answer.document = request.cache_id + "/index.html";
  if (cached_report.empty()) return answer;  // expired or never issued: nothing to print
  job.session = request.cache_id;
  job.report = request.report;
  // On kQueued the status stays 0, so the client is sent to the result page; job has been moved
  // and is not used after this call.
  switch (printer->AddPrintJob(std::move(job))) {
    case PrintJobAdded::kQueued: return answer;
    case PrintJobAdded::kUnknownPrinter: return Refuse(400, "no such printer on this server");
    case PrintJobAdded::kQueueFull: return Refuse(503, "the print queue is full; try again later");
  }
  // Reached only for a result outside the three listed values.
  return answer;
}

}  // namespace rs
