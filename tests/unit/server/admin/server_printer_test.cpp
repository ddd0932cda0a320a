#include "server/admin/server_printer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_system.h"
#include "platform/print/print_destinations.h"

namespace rs {
namespace {

// What the fake printer received for one job.
struct Printed {
  std::string printer;
  std::string file_text;  // what the job's file held when it was handed over
  PrintJobOptions options;
};

// Printers that record what they are handed; `hold` keeps the next hand-over waiting until
// Release(), so a test can fill the queue while a job is printing.
class FakeDestinations final : public PrintDestinations {
 public:
  struct State {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::string> names{"Office", "Lab & Co"};
    std::vector<Printed> printed;
    bool hold = false;
    bool holding = false;  // a hand-over waits for Release()
    bool fail = false;
  };

  explicit FakeDestinations(State& state) : state_(state) {}

  std::vector<std::string> Names() const override {
    std::lock_guard guard(state_.lock);
    return state_.names;
  }

  PrintSubmission Submit(const std::string& printer, const std::string& pdf_file,
                         const PrintJobOptions& options) override {
    std::ifstream in(pdf_file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::unique_lock guard(state_.lock);
    if (state_.hold) {
      state_.holding = true;
      state_.changed.notify_all();
      state_.changed.wait(guard, [this] { return !state_.hold; });
      state_.holding = false;
    }
    state_.printed.push_back({printer, text, options});
    state_.changed.notify_all();
    if (state_.fail) return {false, 0, "printer on fire"};
    return {true, static_cast<int>(state_.printed.size()), {}};
  }

 private:
  State& state_;
};

class ServerPrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = (std::filesystem::temp_directory_path() /
               ("rs_printer_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                  .string() + "/";
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    printer_.reset();
    std::filesystem::remove_all(folder_);
  }

  // The fake PDF of a job is its cache identifier; "expired" ones have no pages, "broken" ones
  // make the writer fail.
  void Start(size_t limit = 100) {
    printer_ = std::make_unique<TfrxServerPrinter>(
        std::make_unique<FakeDestinations>(state_),
        [](const TfrxServerPrintJob& job, const std::string& file) {
          if (job.session == "expired") return false;
          if (job.session == "broken") throw std::runtime_error("no fonts");
          std::ofstream(file) << job.session;
          return true;
        },
        [limit] { return limit; }, folder_);
  }

  static TfrxServerPrintJob Job(const std::string& session, const std::string& printer = "Office") {
    TfrxServerPrintJob job;
    job.session = session;
    job.report = "sales/" + session + ".fr3";
    job.printer = printer;
    return job;
  }

  // Waits (without a deadline that matters) until `count` jobs reached the printers.
  std::vector<Printed> WaitPrinted(size_t count) {
    std::unique_lock guard(state_.lock);
    EXPECT_TRUE(state_.changed.wait_for(guard, std::chrono::seconds(30),
                                        [&] { return state_.printed.size() >= count; }));
    return state_.printed;
  }

  void WaitHolding() {
    std::unique_lock guard(state_.lock);
    ASSERT_TRUE(state_.changed.wait_for(guard, std::chrono::seconds(30), [&] { return state_.holding; }));
  }

  void Release() {
    {
      std::lock_guard guard(state_.lock);
      state_.hold = false;
    }
    state_.changed.notify_all();
  }

  std::string folder_;
  FakeDestinations::State state_;
  std::unique_ptr<TfrxServerPrinter> printer_;
};

TEST_F(ServerPrinterTest, JobsPrintInTheOrderTheyCameWithTheirOptions) {
  Start();
  TfrxServerPrintJob first = Job("one");
  first.pages = "1-2";
  first.copies = 2;
  first.collate = true;
  TfrxServerPrintJob second = Job("two", "Lab & Co");
  second.collate = false;
  second.reverse = true;
  ASSERT_EQ(printer_->AddPrintJob(first), PrintJobAdded::kQueued);
  ASSERT_EQ(printer_->AddPrintJob(second), PrintJobAdded::kQueued);
  ASSERT_EQ(printer_->AddPrintJob(Job("three")), PrintJobAdded::kQueued);
  const std::vector<Printed> printed = WaitPrinted(3);
  ASSERT_EQ(printed.size(), 3u);
  EXPECT_EQ(printed[0].file_text, "one");
  EXPECT_EQ(printed[1].file_text, "two");
  EXPECT_EQ(printed[2].file_text, "three");
  EXPECT_EQ(printed[0].printer, "Office");
  EXPECT_EQ(printed[0].options.title, "Report Server:sales/one.fr3");
  EXPECT_EQ(printed[0].options.page_ranges, "1-2");
  EXPECT_EQ(printed[0].options.copies, 2);
  EXPECT_TRUE(printed[0].options.collate);
  EXPECT_FALSE(printed[0].options.reverse);
  EXPECT_EQ(printed[1].printer, "Lab & Co");
  EXPECT_FALSE(printed[1].options.collate);
  EXPECT_TRUE(printed[1].options.reverse);
}

TEST_F(ServerPrinterTest, AFullQueueRefusesWithoutWaitingForThePrintingJob) {
  state_.hold = true;
  Start(2);
  ASSERT_EQ(printer_->AddPrintJob(Job("printing")), PrintJobAdded::kQueued);
  WaitHolding();  // taken off the queue, held at the printer
  // Adding does not wait for the job at the printer; two may wait, the third is refused.
  EXPECT_EQ(printer_->AddPrintJob(Job("a")), PrintJobAdded::kQueued);
  EXPECT_EQ(printer_->AddPrintJob(Job("b")), PrintJobAdded::kQueued);
  EXPECT_EQ(printer_->AddPrintJob(Job("refused")), PrintJobAdded::kQueueFull);
  EXPECT_EQ(printer_->QueuedCount(), 2u);
  Release();
  const std::vector<Printed> printed = WaitPrinted(3);
  ASSERT_EQ(printed.size(), 3u);
  EXPECT_EQ(printed[2].file_text, "b");
  // Room again once the queue drained.
  EXPECT_EQ(printer_->AddPrintJob(Job("later")), PrintJobAdded::kQueued);
  EXPECT_EQ(WaitPrinted(4).back().file_text, "later");
}

TEST_F(ServerPrinterTest, PrinterNamesAreCheckedAndEmptyMeansTheFirst) {
  Start();
  EXPECT_EQ(printer_->AddPrintJob(Job("x", "Nowhere")), PrintJobAdded::kUnknownPrinter);
  EXPECT_EQ(printer_->AddPrintJob(Job("x", "office")), PrintJobAdded::kUnknownPrinter);  // names are exact
  EXPECT_EQ(printer_->QueuedCount(), 0u);
  ASSERT_EQ(printer_->AddPrintJob(Job("x", "")), PrintJobAdded::kQueued);
  EXPECT_EQ(WaitPrinted(1)[0].printer, "Office");
  {
    std::lock_guard guard(state_.lock);
    state_.names.clear();
  }
  EXPECT_EQ(printer_->AddPrintJob(Job("y", "")), PrintJobAdded::kUnknownPrinter);  // no printers at all
}

TEST_F(ServerPrinterTest, JobsWithoutPagesOrWithFailuresAreDroppedAndTheQueueGoesOn) {
  state_.fail = true;  // the printer refuses the first job it gets
  Start();
  ASSERT_EQ(printer_->AddPrintJob(Job("expired")), PrintJobAdded::kQueued);
  ASSERT_EQ(printer_->AddPrintJob(Job("broken")), PrintJobAdded::kQueued);
  ASSERT_EQ(printer_->AddPrintJob(Job("refused")), PrintJobAdded::kQueued);
  WaitPrinted(1);
  {
    std::lock_guard guard(state_.lock);
    state_.fail = false;
  }
  ASSERT_EQ(printer_->AddPrintJob(Job("fine")), PrintJobAdded::kQueued);
  const std::vector<Printed> printed = WaitPrinted(2);
  ASSERT_EQ(printed.size(), 2u);  // neither the expired nor the broken job reached the printer
  EXPECT_EQ(printed[0].file_text, "refused");
  EXPECT_EQ(printed[1].file_text, "fine");
  // No PDF file is left behind, whatever became of the job (the thread is done once it is gone).
  printer_.reset();
  EXPECT_TRUE(std::filesystem::is_empty(folder_));
}

TEST_F(ServerPrinterTest, TerminateDropsTheWaitingJobsAndRefusesNewOnes) {
  state_.hold = true;
  Start();
  ASSERT_EQ(printer_->AddPrintJob(Job("printing")), PrintJobAdded::kQueued);
  WaitHolding();
  ASSERT_EQ(printer_->AddPrintJob(Job("waiting")), PrintJobAdded::kQueued);
  std::thread stopper([&] { printer_->Terminate(); });
  // Terminate clears the queue, then waits for the job at the printer.
  while (printer_->QueuedCount() != 0) std::this_thread::yield();
  Release();
  stopper.join();
  EXPECT_EQ(printer_->AddPrintJob(Job("late")), PrintJobAdded::kQueueFull);
  std::lock_guard guard(state_.lock);
  ASSERT_EQ(state_.printed.size(), 1u);
  EXPECT_EQ(state_.printed[0].file_text, "printing");
}

TEST_F(ServerPrinterTest, PrintPageListsThePrintersAndEscapesItsValues) {
  Start();
  const std::string html = printer_->GetHTML("sid_f0123", "a\"b<c>.fr3");
  EXPECT_NE(html.find("<option prn0value=\"0\">Office</option>\r\n<option prn1value=\"1\">Lab &amp; Co</option>\r\n"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("value=\"sid_f0123\""), std::string::npos);
  EXPECT_NE(html.find("a&quot;b&lt;c&gt;.fr3"), std::string::npos);
  EXPECT_EQ(html.find("a\"b<c>"), std::string::npos);
}

TEST(PrinterOptionLines, NoPrintersNoLines) { EXPECT_EQ(PrinterOptionLines({}), ""); }

}  // namespace
}  // namespace rs
