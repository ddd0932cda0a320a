#include "server/reports/report_session.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <stdexcept>

#include "engine/data/query_time.h"
#include "engine/model/dialog_page.h"
#include "engine/model/report.h"
#include "engine/prepared/prepared_pages.h"
#include "engine/report_error.h"
#include "platform/file_system.h"
#include "platform/local_time.h"
#include "platform/thread_stack.h"
#include "server/admin/report_metrics.h"
#include "server/admin/server_log.h"
#include "server/core/config.h"
#include "server/core/secret_compare.h"
#include "server/core/text_escape.h"
#include "server/reports/database_setup.h"
#include "server/reports/dialog_answers.h"
#include "server/reports/report_export.h"
#include "server/reports/report_locale.h"
#include "server/reports/report_runs.h"
#include "server/reports/result_pages.h"
#include "server/reports/script_quoting.h"
#include "server/sessions/server_cache.h"
#include "server/web/web_form.h"

namespace rs {
namespace {

void LogReportError(const std::string& session_id, const std::string& text) {
  LogError(NowText() + "\t" + session_id + "\treport session error: " + EscapeControlChars(text));
}

// Built once per run, before the cache is asked: its digest leads the look-up to the few items
// whose variables are then compared in full.
TfrxCacheKey CacheKeyOf(const engine::TfrxVariables& variables) {
  CacheVariables list;
  list.reserve(variables.Count());
  for (const engine::TfrxVariable& v : variables.Items()) list.emplace_back(v.Name, v.Value);
  return TfrxCacheKey(&list);
}

}  // namespace

std::shared_ptr<TfrxReportSession> TfrxReportSession::Create(TfrxReportInputs inputs) {
  std::shared_ptr<TfrxReportSession> run(new TfrxReportSession(std::move(inputs)));
  run->CreateReport();
  return run;
}

TfrxReportSession::TfrxReportSession(TfrxReportInputs inputs)
    : inputs_(std::move(inputs)), path_(inputs_.root_path + inputs_.session_id) {}

TfrxReportSession::~TfrxReportSession() {
  try {
    report_.reset();
  } catch (const std::exception& e) {
    LogError(NowText() + "\t" + inputs_.session_id + "\tTfrxReport destroy error " + e.what());
  }
}

void TfrxReportSession::CreateReport() {
  try {
    report_ = std::make_unique<engine::TfrxReport>();
    ApplyEngineOptions();
    report_->SetDialogHandler([this](engine::TfrxDialogPage& page) { ShowDialog(page); });
  } catch (const std::exception& e) {
    report_.reset();
    LogReportError(inputs_.session_id, std::string("TfrxReport create error. ") + e.what());
  }
}

// Read at creation and again after loading, so a template cannot switch the server's own
// settings (silent mode above all) off.
void TfrxReportSession::ApplyEngineOptions() {
  const TfrxConfig& config = GlobalConfig();
  engine::TfrxEngineOptions& options = report_->EngineOptions;
  options.SilentMode = true;
  options.EnableThreadSafe = true;
  options.UseFileCache = config.GetBool("server.reports.usefilecache");
  const std::string max_mem = config.GetValue("server.reports.maxmemsize");
  options.MaxMemSize = max_mem.empty() ? 10 : static_cast<int>(config.GetNumber("server.reports.maxmemsize"));
  options.TempDir = config.GetValue("server.reports.temp");
  report_->SetFormatSettings(ReportLocale(config));
}

bool TfrxReportSession::Start(TfrxReportRuns& runs) {
  std::shared_ptr<TfrxReportSession> self = shared_from_this();
  if (runs.Start(self, [self] { self->Execute(); })) return true;
  queue_slot_.Release();
  std::lock_guard guard(mutex_);
  outputs_.active = false;
  return false;
}

bool TfrxReportSession::Stopped() const {
  std::lock_guard guard(mutex_);
  return stop_;
}

void TfrxReportSession::Terminate() {
  {
    std::lock_guard guard(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  // The engine's flag is an atomic meant to be set from another thread; the report object
  // itself lives as long as this run.
  if (report_) report_->Terminate();
}

bool TfrxReportSession::Busy() const {
  std::lock_guard guard(mutex_);
  return outputs_.active && !outputs_.dialog_active;
}

TfrxReportOutputs TfrxReportSession::Outputs() const {
  std::lock_guard guard(mutex_);
  return outputs_;
}

bool TfrxReportSession::DeliverAnswer(std::string stream, TfrxRequestVariables variables, int* shown) {
  bool delivered = false;
  {
    std::lock_guard guard(mutex_);
    if (outputs_.active && outputs_.dialog_active && !answered_ && !stop_) {
      answer_stream_ = std::move(stream);
      answer_variables_ = std::move(variables);
      answered_ = true;
      delivered = true;
    }
    *shown = outputs_.dialogs_shown;
  }
  if (delivered) changed_.notify_all();
  return delivered;
}

TfrxReportOutputs TfrxReportSession::WaitForHandOver(int after_dialogs, const std::function<bool()>& gone) {
  std::unique_lock lock(mutex_);
  for (;;) {
    const bool at_new_dialog = outputs_.dialog_active && !answered_ && outputs_.dialogs_shown > after_dialogs;
    if (!outputs_.active || at_new_dialog) return outputs_;
    lock.unlock();
    const bool left = gone && gone();
    lock.lock();
    if (left) return outputs_;
    changed_.wait_for(lock, std::chrono::milliseconds(10));
  }
}

std::string TfrxReportSession::ReportName() const {
  const std::string& name = inputs_.file_name;
  const size_t at = inputs_.reports_path.empty() ? std::string::npos : name.find(inputs_.reports_path);
  if (at == std::string::npos) return name;
  return name.substr(0, at) + name.substr(at + inputs_.reports_path.size());
}

void TfrxReportSession::RecordError(const std::string& text) {
  report_errors_ = true;
  error_ = text;
  report_->Errors.push_back(text);
  LogReportError(inputs_.session_id, text);
}

void TfrxReportSession::Execute() {
  if (!report_) {
    Finish();
    return;
  }
  if (TfrxServerLog* log = GlobalLog()) log->StatAddCurrentReport();
  using Clock = std::chrono::steady_clock;
  const auto started = Clock::now();
  // A template that is missing or unreadable is never prepared and never reaches the cache.
  const bool loaded = Load();
  stages_[ReportStage::kLoad] = Clock::now() - started;
  if (loaded && !Stopped() && PasswordAccepted()) {
    SetRequestVariables();
    report_->ReportOptions.ConnectionName = ServerConnectionName();
    TimedPreparation();
    if (!report_errors_ && !dialogs_full_ && !Stopped()) {
      const auto export_started = Clock::now();
      Export();
      stages_[ReportStage::kExport] = Clock::now() - export_started;
    }
  }
  GlobalReportMetrics().ObserveStages(stages_);
  if (!Stopped()) {
    std::lock_guard guard(mutex_);
    outputs_.report_message = report_->ErrorsText();
  }
  if (TfrxServerLog* log = GlobalLog()) {
    log->StartAddReportTime(std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - started).count());
    log->StatRemoveCurrentReport();
  }
  Finish();
}

void TfrxReportSession::Finish() {
  dialog_slot_.Release();
  queue_slot_.Release();  // the next run in line may start while this one's requester reads
  {
    std::lock_guard guard(mutex_);
    outputs_.stages = stages_;
    outputs_.active = false;
    outputs_.dialog_active = false;
  }
  changed_.notify_all();
}

bool TfrxReportSession::Load() {
  const std::string& file = inputs_.file_name;
  if (!FileExists(file)) {
    RecordError("Report not found: " + file);
    // The client learns the name it asked for, not where the server keeps its reports.
    report_->Errors.back() = "Report not found: " + ReportName();
    return false;
  }
  try {
    report_->LoadFromFile(file);
    ApplyEngineOptions();
    return true;
  } catch (const std::exception& e) {
    RecordError(std::string("Report load error. ") + e.what());
    report_->Errors.back() = "Report load error. " + ReportName();
    return false;
  }
}

bool TfrxReportSession::PasswordAccepted() {
  const std::string& needed = report_->ReportOptions.Password;
  if (needed.empty() || SecretsEqual(needed, inputs_.password)) return true;
  report_->Errors.push_back("Authentification required");
  std::lock_guard guard(mutex_);
  outputs_.auth = true;
  return false;
}

void TfrxReportSession::SetRequestVariables() {
  engine::TfrxVariables& variables = report_->Variables;
  for (const auto& [name, value] : inputs_.variables)
    variables.SetVariable(name, RequestVariableExpression(value, report_->ScriptLanguage));
  const bool anonymous = inputs_.user_login.empty();
  variables.SetVariable("AUTHLOGIN", PascalLiteral(inputs_.user_login));
  variables.SetVariable("AUTHGROUP", PascalLiteral(anonymous ? std::string() : inputs_.user_group));
}

// The preparation's time without the database's share (the query stage) and without the time
// dialog pages waited for their answers, which is the client's, not the server's.
void TfrxReportSession::TimedPreparation() {
  using Clock = std::chrono::steady_clock;
  const std::chrono::nanoseconds query_before = engine::ThreadQueryTime();
  const Clock::duration dialogs_before = dialog_wait_;
  const Clock::time_point started = Clock::now();
  PrepareOrFetch();
  const std::chrono::nanoseconds query = engine::ThreadQueryTime() - query_before;
  const Clock::duration own = Clock::now() - started - query - (dialog_wait_ - dialogs_before);
  stages_[ReportStage::kQuery] = query;
  stages_[ReportStage::kPrepare] = std::max<std::chrono::nanoseconds>(own, std::chrono::nanoseconds::zero());
}

void TfrxReportSession::PrepareOrFetch() {
  TfrxServerCache* cache = GlobalCache();
  const std::string name = ReportName();
  try {
    const TfrxCacheKey key = CacheKeyOf(report_->Variables);
    engine::TfrxPreparedPages& pages = report_->PreparedPages();
    auto load = [this, &pages](std::string_view bytes) {
      pages.LoadSavedStream(bytes);  // the cache holds what this server saved
      prepared_bytes_.assign(bytes);
    };
    if (cache && cache->GetCachedStream(load, name, key, inputs_.cache_id, inputs_.session_id)) return;
    prepared_bytes_.clear();
    bool prepared = false;
    try {
      prepared = report_->PrepareReport(true) && !Stopped();
    } catch (const std::exception& e) {
      RecordError(std::string("Report not prepared: ") + e.what());
    }
    if (prepared) {
      prepared_bytes_ = pages.SaveToStream();
      if (cache) cache->AddReport(prepared_bytes_, name, key, cached_ ? "" : inputs_.session_id, inputs_.session_id);
    } else if (!Stopped() && !dialog_failed_ && !dialogs_full_) {  // those have said why already
      RecordError("Report prepare error: " + report_->ErrorsText());
    }
  } catch (const std::exception& e) {
    RecordError("Report prepare exception: " + report_->ErrorsText() + e.what());
  }
}

void TfrxReportSession::Export() {
  engine::ExportResult result;
  try {
    const engine::BrowserPages browser = SessionBrowserPages(inputs_.session_id, inputs_.reports_path, ReportName());
    TfrxExportRequest request;
    request.format = inputs_.format;
    request.folder = path_;
    request.report_name = ReportName();
    request.page_range = inputs_.page_range;
    request.prepared_bytes = prepared_bytes_.empty() ? nullptr : &prepared_bytes_;
    request.view.multipage = inputs_.multipage;
    request.view.navigator = inputs_.page_nav;
    request.view.print = inputs_.print;
    request.browser = &browser;
    result = ExportReport(*report_, request);
  } catch (const std::exception& e) {
    RecordError(std::string("Export error: ") + e.what());
    return;
  }
  // Nothing could be exported (the format and HTML switched off): the client is told why.
  for (const std::string& why : result.errors) report_->Errors.push_back(why);
  std::lock_guard guard(mutex_);
  outputs_.result = std::move(result);
}

// Called by the engine, on the run's thread, for each dialog page it reaches.
void TfrxReportSession::ShowDialog(engine::TfrxDialogPage& page) {
  cached_ = false;
  if (!dialog_slot_.Take()) {
    // Too many runs wait for answers already: this one ends here, and its client is told so.
    dialogs_full_ = true;
    {
      std::lock_guard guard(mutex_);
      outputs_.dialogs_full = true;
      outputs_.result.document.clear();
    }
    report_->Terminate();  // the engine ends the preparation after this page
    return;
  }
  std::string form_file;
  try {
    form_file = WriteDialogPage(page);
  } catch (const std::exception& e) {
    // A form the client cannot answer properly would only lead to a wrong report: the run ends
    // here, and the client learns why.
    RecordError(std::string("Dialog form error: ") + e.what());
    // The log has the details; the client is not told where the server keeps its files.
    report_->Errors.back() = "Dialog form error: the dialog page " + page.Name + " could not be written";
    dialog_failed_ = true;
    {
      std::lock_guard guard(mutex_);
      outputs_.result.document.clear();
    }
    report_->Terminate();  // the engine ends the preparation after this page
    return;
  }
  std::unique_lock lock(mutex_);
  outputs_.result.document = form_file;
  outputs_.dialog_active = true;
  outputs_.dialogs_shown += 1;
  answered_ = false;
  changed_.notify_all();
  // The wait may last until the session expires: what the preparation's deeper calls left on
  // this thread's stack is given back meanwhile.
  lock.unlock();
  ReleaseUnusedStack();
  lock.lock();
  const auto wait_started = std::chrono::steady_clock::now();
  changed_.wait(lock, [this] { return answered_ || stop_; });
  dialog_wait_ += std::chrono::steady_clock::now() - wait_started;
  const bool stopped = stop_;
  lock.unlock();
  // An answer that does not convert fails the preparation, but only once this page is done.
  std::exception_ptr failure;
  if (!stopped) {
    try {
      ApplyAnswers(page);
    } catch (...) {
      failure = std::current_exception();
    }
  }
  lock.lock();
  outputs_.dialog_active = false;
  // The page is answered: what its answer gets is the result or, when the run fails from here
  // on, its errors, never the form once more.
  if (!stop_) outputs_.result.document.clear();
  if (stop_) report_->Terminate();  // the engine ends the preparation after this page
  lock.unlock();
  if (failure) std::rethrow_exception(failure);
}

// The desktop client gets the page itself, a browser an HTML form; both go into the session
// folder. Returns the result page, relative to that folder.
std::string TfrxReportSession::WriteDialogPage(engine::TfrxDialogPage& page) {
  if (!ForceDirectories(path_)) throw std::runtime_error("cannot create the folder " + path_);
  if (inputs_.native_client) {
    const std::string file = path_ + "/result.frm";
    if (!WriteWholeFile(file, SerializeDialogPage(page))) throw std::runtime_error("cannot write " + file);
    return file;
  }
  TfrxWebForm form(page, inputs_.session_id);
  form.ReportName = ReportName();
  form.Prepare();
  const std::string file = path_ + "/form.html";
  form.SaveFormToFile(file);
  return file;
}

void TfrxReportSession::ApplyAnswers(engine::TfrxDialogPage& page) {
  std::string stream;
  TfrxRequestVariables variables;
  {
    std::lock_guard guard(mutex_);
    stream = std::move(answer_stream_);
    variables = std::move(answer_variables_);
  }
  if (inputs_.native_client && !stream.empty()) {
    try {
      ApplyNativeAnswers(page, stream);
    } catch (const std::exception& e) {
      RecordError(std::string("Dialog form error: ") + e.what());
      // The log has the details; the client learns which page's answers were unreadable.
      report_->Errors.back() = "Dialog form error: the answers to the dialog page " + page.Name + " could not be read";
    }
    return;
  }
  if (!variables.empty()) ApplyVariableAnswers(page, variables);
}

}  // namespace rs
