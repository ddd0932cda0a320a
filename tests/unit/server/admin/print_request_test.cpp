/*
 * Tests AnswerPrintRequest, which takes a print request (prn, report, session identifier and
 * permission check) plus request parameters. It yields either a refusal status with a message, a
 * print page, or a document to show. It works with a TfrxServerPrinter queue and a lookup of which
 * report the cache holds under the identifier. prn "1" asks for the printer selection page and "2"
 * queues a job.
 */
#include "server/admin/print_request.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/print/print_destinations.h"
#include "server/admin/server_printer.h"
#include "server/core/request_params.h"

namespace rs {
namespace {

class OnePrinter final : public PrintDestinations {
 public:
  // One destination, "Office", and every submission reports success.
  std::vector<std::string> Names() const override { return {"Office"}; }
  PrintSubmission Submit(const std::string&, const std::string&, const PrintJobOptions&) override { return {true, 1, {}}; }
};

// A queue whose thread never gets a job done before the test looks: the writer finds no pages.
TfrxServerPrinter MakePrinter(size_t limit) {
  // The writer reports no pages, and the queue limit comes from each case, so "full queue" passes
  // 0 to get 503.
  return TfrxServerPrinter(std::make_unique<OnePrinter>(), [](const TfrxServerPrintJob&, const std::string&) { return false; },
                           [limit] { return limit; }, std::filesystem::temp_directory_path().string() + "/");
}

TEST(AnswerPrintRequest, RefusalsAndAnswers) {
  const std::string sid = "sid_f0123456789ABCDEF0123456789ABCDEF";
  struct Case {
    const char* name;
    const char* prn;
    const char* report;
    const char* params;
    int status;             // 0: answered
    const char* cached;     // what the cache holds under the identifier ("" none)
    size_t limit = 100;
  };
  // "expired" pairs an unknown printer with an empty cache and still gets 0, so a missing cached
  // result is answered before the printer is checked. Copies must be plain digits in range: 1 and
  // 2 pass, while 0, 1000, "+2" or none get 400. Backslashes are normalized to match the cached
  // "sales/a.fr3".
  const Case cases[] = {
      {"queued", "2", "sales/a.fr3", "copies=2&pages=1-2&printer=Office&collate=1", 0, "sales/a.fr3"},
      {"backslashes name the same report", "2", "sales\\a.fr3", "copies=1", 0, "sales/a.fr3"},
      {"expired: answered, nothing queued", "2", "sales/a.fr3", "copies=1&printer=Elsewhere", 0, ""},
      {"copies zero", "2", "sales/a.fr3", "copies=0", 400, "sales/a.fr3"},
      {"copies 1000", "2", "sales/a.fr3", "copies=1000", 400, "sales/a.fr3"},
      {"copies missing", "2", "sales/a.fr3", "", 400, "sales/a.fr3"},
      {"copies with sign", "2", "sales/a.fr3", "copies=+2", 400, "sales/a.fr3"},
      {"pages malformed", "2", "sales/a.fr3", "copies=1&pages=1-x", 400, "sales/a.fr3"},
      {"unknown printer", "2", "sales/a.fr3", "copies=1&printer=Elsewhere", 400, "sales/a.fr3"},
      {"report not permitted", "2", "secret.fr3", "copies=1", 403, "secret.fr3"},
      {"another report's result", "2", "sales/b.fr3", "copies=1", 403, "sales/a.fr3"},
      {"another report's print page", "1", "sales/b.fr3", "", 403, "sales/a.fr3"},
      {"print page", "1", "sales/a.fr3", "", 0, "sales/a.fr3"},
      {"full queue", "2", "sales/a.fr3", "copies=1", 503, "sales/a.fr3", 0},
  };
  for (const Case& c : cases) {
    TfrxServerPrinter printer = MakePrinter(c.limit);
    // The permission check refuses only secret.fr3.
    const PrintRequest request{c.prn, c.report, sid, [](const std::string& r) { return r != "secret.fr3"; }};
    TfrxRequestParams params(c.params);
    const std::string cached = c.cached;
    // Only the exact session identifier finds the cached report; any other identifier finds "",
    // meaning nothing is cached.
    const PrintAnswer answer = AnswerPrintRequest(request, params, &printer, [&](const std::string& id) {
      return id == sid ? cached : std::string();
    });
    EXPECT_EQ(answer.status, c.status) << c.name << ": " << answer.message;
    if (c.status != 0) {
      EXPECT_FALSE(answer.message.empty()) << c.name;
      // A refusal carries a message and neither a page nor a document.
      EXPECT_TRUE(answer.page.empty() && answer.document.empty()) << c.name;
    } else if (std::string(c.prn) == "1") {
      // Printers are listed as option lines indexed from 0.
      EXPECT_NE(answer.page.find("<option prn0value=\"0\">Office</option>"), std::string::npos) << c.name;
    } else {
      // A queued job sends the client to the session's index page.
      EXPECT_EQ(answer.document, sid + "/index.html") << c.name;
    }
  }
}

TEST(AnswerPrintRequest, WithoutAPrintQueuePrintingIsUnavailable) {
  const PrintRequest request{"1", "a.fr3", "sid_f0", [](const std::string&) { return true; }};
  TfrxRequestParams params("");
  // With no print queue the answer is 503, even for the print page.
  const PrintAnswer answer = AnswerPrintRequest(request, params, nullptr, [](const std::string&) { return "a.fr3"; });
  EXPECT_EQ(answer.status, 503);
}

}  // namespace
}  // namespace rs
