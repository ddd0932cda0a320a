#include "server/reports/report_request.h"

#include <algorithm>
#include <chrono>
#include <memory>

#include "platform/file_names.h"
#include "platform/file_system.h"
#include "platform/local_time.h"
#include "server/admin/report_metrics.h"
#include "server/admin/server_log.h"
#include "server/core/config.h"
#include "server/reports/report_queue.h"
#include "server/reports/report_runs.h"
#include "server/sessions/session_manager.h"

namespace rs {
namespace {

// Waits in line for one of the server.reports.maxreports run slots, at most
// server.reports.queuetimeout seconds, or until the requester has gone. A request that had to
// wait shows in the metrics.
TfrxQueueAdmission WaitForReportSlot(const std::function<bool()>& gone, int64_t budget_seconds) {
  const int64_t max_reports = GlobalConfig().GetNumber("server.reports.maxreports");
  TfrxQueueAdmission admission =
      GlobalReportQueue().Enter(max_reports, std::chrono::seconds(budget_seconds), gone);
  if (admission.waited)
    GlobalReportMetrics().ObserveQueueWait(admission.wait, admission.outcome == QueueOutcome::kTimedOut);
  return admission;
}

std::shared_ptr<TfrxReportSession> StartRun(TfrxReportRequest& request, TfrxQueueSlot slot,
                                            TfrxSessionManager* sessions) {
  const std::string session_id = request.inputs.session_id;
  std::shared_ptr<TfrxReportSession> run = TfrxReportSession::Create(std::move(request.inputs));
  run->HoldSlot(std::move(slot));
  if (sessions) sessions->SetReportThread(session_id, run);
  TfrxReportRuns* runs = GlobalReportRuns();
  if (!runs || !run->Start(*runs)) {
    if (sessions) sessions->SetReportThread(session_id, nullptr);
    return nullptr;
  }
  return run;
}

// A file of the session folders as the server names it: below the documents' root, with "/".
std::string RootName(const std::string& path, const std::string& root_path) {
  if (path.empty() || !path.starts_with(root_path)) return {};
  std::string name = Slashes(path.substr(root_path.size()));
  return name.starts_with("/") ? name : "/" + name;
}

engine::ExportResult AsRootNames(engine::ExportResult result, const std::string& root_path) {
  for (std::string& file : result.files) file = RootName(file, root_path);
  result.document = RootName(result.document, root_path);
  result.shown_document = RootName(result.shown_document, root_path);
  return result;
}

}  // namespace

TfrxReportAnswer RunReportRequest(TfrxReportRequest request) {
  TfrxReportAnswer answer;
  const bool dialog = !request.dialog_session_id.empty();
  const std::string own_id = request.inputs.session_id;
  const std::string root_path = request.inputs.root_path;
  const std::string holder_id = dialog ? request.dialog_session_id : own_id;
  ForceDirectories(request.inputs.root_path + own_id);
  TfrxSessionManager* sessions = GlobalSessionManager();

  std::shared_ptr<TfrxReportSession> run;
  int after_dialogs = 0;
  if (dialog) {
    run = std::dynamic_pointer_cast<TfrxReportSession>(sessions ? sessions->ReportThread(holder_id) : nullptr);
    if (!run) {
      answer.status = 404;
      answer.error_text = kDialogSessionGone;
      return answer;
    }
    // The client's rights were checked for the report it named: the answer may only go to a
    // run of that report.
    if (run->ReportFile() != request.inputs.file_name) {
      answer.status = 403;
      answer.error_text = kDialogOfAnotherReport;
      return answer;
    }
    // A second answer to the same page is not delivered; its requester gets what the first one gets.
    run->DeliverAnswer(std::move(request.inputs.stream), std::move(request.inputs.variables), &after_dialogs);
  } else {
    const int64_t budget = GlobalConfig().GetNumberOr("server.reports.queuetimeout", kDefaultQueueTimeout);
    TfrxQueueAdmission admission = WaitForReportSlot(request.gone, budget);
    switch (admission.outcome) {
      case QueueOutcome::kAdmitted: break;
      case QueueOutcome::kTimedOut:
        // The server is busy, not broken: the client may come back.
        answer.status = 503;
        answer.error_text = kMaxReportsReached;
        answer.retry_after = static_cast<int>(std::clamp<int64_t>(budget, 1, 3600));
        return answer;
      case QueueOutcome::kRequesterGone:
        // Nobody reads this answer; the limit was not what ended the wait.
        answer.status = 404;
        answer.error_text = kRequesterGoneBeforeRun;
        return answer;
    }
    run = StartRun(request, std::move(admission.slot), sessions);
    if (!run) return answer;
  }

  TfrxReportOutputs out = run->WaitForHandOver(after_dialogs, request.gone);
  if (out.active && !out.dialog_active) {
    run->Terminate();  // the requester left: nobody will read this run's result
    out = run->Outputs();
  }
  if (out.dialogs_full) {
    if (sessions) sessions->SetReportThread(holder_id, nullptr);
    answer.status = 503;
    answer.error_text = kMaxDialogsReached;
    return answer;
  }
  answer.have_run = true;
  answer.run_finished = !out.active;
  answer.stages = out.stages;
  answer.result = AsRootNames(std::move(out.result), root_path);
  answer.report_message = out.report_message;
  answer.auth = out.auth;
  if (!out.dialog_active && sessions) sessions->SetReportThread(holder_id, nullptr);
  return answer;
}

}  // namespace rs
