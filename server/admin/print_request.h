// The two print requests of a browser (while server.http.allowprint is on): prn=1 asks for the
// print page of a cached result, prn=2 sends that page's form and queues a print job.
//
// The answer is decided here, apart from the connection: the request must name a report the
// client's group may run and a cached result of that report; copies must be a number from 1 to
// 999 and the pages a list of numbers and ranges; the printer must be installed; a full queue
// refuses the job. Every refusal queues nothing.
#pragma once

#include <functional>
#include <string>

namespace rs {

class TfrxRequestParams;
class TfrxServerPrinter;

struct PrintRequest {
  std::string prn;       // "1" or "2"
  std::string report;    // the report parameter as sent
  std::string cache_id;  // a well-formed identifier, or empty
  std::function<bool(const std::string& report)> permitted;  // the client's group may run it
};

struct PrintAnswer {
  int status = 0;          // 0: answered with page or document below; else the error status
  std::string message;     // why, for an error
  std::string page;        // prn=1: the print page
  std::string document;    // prn=2: the result page to show afterwards (root-relative)
};

// params: the request's remaining parameters (pages, copies, collate, reverse, printer).
// report_name_of_id: the report the cache holds under an identifier, empty when it holds none.
PrintAnswer AnswerPrintRequest(const PrintRequest& request, TfrxRequestParams& params, TfrxServerPrinter* printer,
                               const std::function<std::string(const std::string& id)>& report_name_of_id);

}  // namespace rs
