#include "platform/print/cups_destinations.h"

#include <cups/cups.h>

#include "platform/print/print_job_options.h"

namespace rs {
namespace {

class CupsDestinations final : public PrintDestinations {
 public:
  std::vector<std::string> Names() const override {
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
      // Instances (printer/instance) are a client's saved option sets, not printers of their own.
      if (dests[i].instance == nullptr) names.emplace_back(dests[i].name);
    }
    cupsFreeDests(count, dests);
    return names;
  }

  PrintSubmission Submit(const std::string& printer, const std::string& pdf_file,
                         const PrintJobOptions& options) override {
    cups_option_t* list = nullptr;
    int count = 0;
    for (const auto& [name, value] : CupsJobOptions(options))
      count = cupsAddOption(name.c_str(), value.c_str(), count, &list);
    PrintSubmission result;
    // The file goes to the service as one request; the job lives on in the service's spool.
    result.job_id = cupsPrintFile2(CUPS_HTTP_DEFAULT, printer.c_str(), pdf_file.c_str(), options.title.c_str(),
                                   count, list);
    cupsFreeOptions(count, list);
    result.ok = result.job_id > 0;
    if (!result.ok) {
      const char* why = cupsLastErrorString();
      result.message = why && *why ? why : "the print service refused the job";
    }
    return result;
  }
};

}  // namespace

std::unique_ptr<PrintDestinations> MakeCupsDestinations() { return std::make_unique<CupsDestinations>(); }

}  // namespace rs
