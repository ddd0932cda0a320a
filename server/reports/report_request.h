// The requester's side of a report run, carried out by a connection worker for a report
// request: the session folder, the limit on concurrent runs, a new run or a dialog answer for a
// run that waits, the wait for the hand-over, and the outputs the answer is built from.
//
// Runs on the worker's thread; the services it uses (session manager, log, runs) are thread-safe.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "server/reports/report_session.h"

namespace rs {

struct TfrxReportRequest {
  TfrxReportInputs inputs;        // for a new run; its variables and stream also carry an answer
  std::string dialog_session_id;  // not empty: this request answers that session's dialog
  // True once the requester has left (told to stop, or its client closed the connection).
  std::function<bool()> gone;
};

struct TfrxReportAnswer {
  bool have_run = false;
  // The run's result with its paths as names below the documents' root ("/" + session folder +
  // "/" + file): the document to answer with (empty: none) and the one an index page shows.
  engine::ExportResult result;
  std::string report_message;
  bool auth = false;
  int status = 0;            // set when the request fails before a run: 404, 403, 503
  std::string error_text;    // logged by the worker with such a status
  int retry_after = 0;       // seconds, for a 503 whose client may try again later
  bool run_finished = false; // the run has ended: its stage timings are final
  TfrxReportStages stages;
};

TfrxReportAnswer RunReportRequest(TfrxReportRequest request);

// Seconds a report request may wait in line for a free run slot (server.reports.queuetimeout).
inline constexpr int64_t kDefaultQueueTimeout = 30;

// Messages of the failures before a run.
inline constexpr const char* kMaxReportsReached = "Maximum count of reports has been reached.";
inline constexpr const char* kRequesterGoneBeforeRun = "The client left while its report waited for a free slot.";
inline constexpr const char* kDialogSessionGone = "The report waiting for this dialog answer no longer exists.";
inline constexpr const char* kDialogOfAnotherReport = "The dialog answer names another report than the one waiting for it.";
inline constexpr const char* kMaxDialogsReached =
    "Too many reports are waiting for dialog answers (server.reports.maxdialogs); try again later.";

}  // namespace rs
