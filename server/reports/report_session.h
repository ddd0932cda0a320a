// TfrxReportSession: one run of one report for one request, on a thread of its own. It loads
// the template, checks the report's password, turns the request parameters into report
// variables, takes the prepared pages from the report cache or prepares them, and exports them
// into the session folder. At a dialog page it writes the page for the client and waits for a
// later request to deliver the answers.
//
// Ownership: shared. The run's thread holds the run until it ends; each requester holds it
// while it waits and reads the outputs; the session entry holds it while the run may still
// receive dialog answers. So the outputs stay readable until the last requester has read them,
// and nothing lingers on a timer.
//
// Threads: Create/Start and the requester side (DeliverAnswer, WaitForHandOver, Terminate,
// Busy) may be called from any thread. One mutex guards the hand-over state and the outputs;
// the report object belongs to the run's thread alone.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/export/export_result.h"
#include "server/core/server_format.h"
#include "server/reports/dialog_slots.h"
#include "server/reports/report_queue.h"
#include "server/reports/report_stages.h"
#include "server/sessions/session_manager.h"

namespace rs {

namespace engine {
class TfrxReport;
class TfrxDialogPage;
}  // namespace engine

class TfrxReportRuns;

// Request parameters as report variables: name and the expression 'value'.
using TfrxRequestVariables = std::vector<std::pair<std::string, std::string>>;

// What the requester fills in before the run starts.
struct TfrxReportInputs {
  std::string root_path;     // document root, ends with a separator
  std::string session_id;    // the folder root_path + session_id receives the output
  std::string file_name;     // full path of the template: reports_path + the report parameter
  std::string reports_path;  // the resolved reports folder
  TfrxServerFormat format = sfHTM;
  std::string page_range;
  bool page_nav = false;
  bool multipage = false;
  bool print = false;
  bool native_client = false;  // the desktop report client: dialogs travel as serialised pages
  std::string stream;          // the request body
  std::string cache_id;
  std::string password;
  std::string user_login;
  std::string user_group;
  TfrxRequestVariables variables;
};

// What a requester reads once the run has left the running state.
struct TfrxReportOutputs {
  bool active = true;           // false once the run has finished
  bool dialog_active = false;   // waiting for the answers of a dialog page
  int dialogs_shown = 0;        // dialog pages shown so far
  // The export's result, or while a dialog waits the dialog page written for the client (as the
  // document). Paths are full paths in the session folder; no document: nothing to answer with.
  engine::ExportResult result;
  std::string report_message;   // the report's errors, one per line
  bool auth = false;            // the report needs a password the client did not give
  bool dialogs_full = false;    // the run reached a dialog page while server.reports.maxdialogs runs wait
  TfrxReportStages stages;      // once the run has finished: how long its stages took (send: never)
};

class TfrxReportSession final : public TfrxStoppable, public std::enable_shared_from_this<TfrxReportSession> {
 public:
  // Builds the run and its report object from the engine settings of the configuration; a
  // failure there is logged ("TfrxReport create error. ") and the run will end at once.
  static std::shared_ptr<TfrxReportSession> Create(TfrxReportInputs inputs);
  ~TfrxReportSession() override;
  TfrxReportSession(const TfrxReportSession&) = delete;
  TfrxReportSession& operator=(const TfrxReportSession&) = delete;

  // Runs Execute on a thread registered with runs; false when runs is shutting down (the run
  // then never starts and reports itself finished with no output).
  bool Start(TfrxReportRuns& runs);
  // The run holds the slot it was let in with (server.reports.maxreports) until it ends. Call
  // before Start.
  void HoldSlot(TfrxQueueSlot slot) { queue_slot_ = std::move(slot); }

  // Hands a dialog answer to a run that waits at a dialog page. False when it does not wait, or
  // when this page has already been answered (a double-submitted form). *shown: the number of
  // dialog pages shown when the call returned, for WaitForHandOver.
  bool DeliverAnswer(std::string stream, TfrxRequestVariables variables, int* shown);

  // Waits until the run has finished or waits at a dialog page later than the first
  // `after_dialogs` ones, or until gone() says the requester has left (checked every 10 ms).
  // Returns the outputs as they were at that moment.
  TfrxReportOutputs WaitForHandOver(int after_dialogs, const std::function<bool()>& gone);
  TfrxReportOutputs Outputs() const;

  // The template this run was started for (the reports folder and the report parameter).
  const std::string& ReportFile() const { return inputs_.file_name; }

  // TfrxStoppable: asks the run to stop; a preparation in progress is told to end.
  void Terminate() override;
  // Preparing, not waiting at a dialog and not finished: its session must not expire.
  bool Busy() const override;

 private:
  explicit TfrxReportSession(TfrxReportInputs inputs);
  void CreateReport();
  void ApplyEngineOptions();
  void Execute();
  bool Load();
  bool PasswordAccepted();
  void SetRequestVariables();
  void TimedPreparation();
  void PrepareOrFetch();
  void Export();
  void RecordError(const std::string& text);
  void ShowDialog(engine::TfrxDialogPage& page);
  std::string WriteDialogPage(engine::TfrxDialogPage& page);
  void ApplyAnswers(engine::TfrxDialogPage& page);
  void Finish();
  std::string ReportName() const;
  bool Stopped() const;

  const TfrxReportInputs inputs_;
  const std::string path_;  // the session folder, without a trailing separator
  std::unique_ptr<engine::TfrxReport> report_;
  bool report_errors_ = false;
  std::string error_;
  bool cached_ = true;  // no dialog page shown yet
  bool dialog_failed_ = false;  // a dialog page could not be written for the client
  bool dialogs_full_ = false;   // no dialog slot was free: the run ended at its first dialog page
  TfrxDialogSlot dialog_slot_;  // held from the first dialog page until the run ends
  std::string prepared_bytes_;  // the prepared pages in FP3 form, once loaded or saved
  TfrxQueueSlot queue_slot_;    // given back when the run ends
  TfrxReportStages stages_;     // the run's thread alone writes them; Finish publishes them
  std::chrono::steady_clock::duration dialog_wait_{};  // time dialog pages waited for answers

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  TfrxReportOutputs outputs_;
  bool stop_ = false;
  bool answered_ = false;  // the current dialog page has its answer
  std::string answer_stream_;
  TfrxRequestVariables answer_variables_;
};

}  // namespace rs
