/*
 * Builds and runs the report server. Construction loads the configuration file and users, then
 * creates the log, cache, session manager, statistic, printer, reports list and the listener, and
 * publishes most of them through process-wide setters. Nothing else works until that load
 * succeeds, so each public method checks config_loaded_ first. Open builds the reports list and
 * opens the port, and Close shuts it and empties the cache. The destructor stops the listener and
 * report runs, then frees every service after clearing its global, and writes the totals into the
 * server log before the statistic and the log go.
 */
#include "server/core/report_server.h"

#include "platform/file_names.h"
#include "platform/file_system.h"
#include "platform/local_time.h"
#include "platform/process_limits.h"
#include "server/admin/reports_list.h"
#include "server/admin/server_log.h"
#include "server/admin/server_printer.h"
#include "server/admin/server_statistic.h"
#include "server/admin/users.h"
#include "server/core/config.h"
#include "server/core/copy_folder_files.h"
#include "server/core/http_server.h"
#include "server/core/server_guard.h"
#include "server/reports/database_setup.h"
#include "server/reports/report_runs.h"
#include "server/sessions/server_cache.h"
#include "server/sessions/session_manager.h"
#include "server/web/server_variables.h"

namespace rs {

const char kServerSoftware[] = "6.9.15";

namespace {

const char kCopyright[] = "<p>Report Server &copy; 2026 the Report Server developers. All rights reserved.</p>";

// Addresses of an allow or deny file, one per line; a missing file gives an empty list.
std::vector<std::string> LoadAddressList(const std::string& path) {
  std::vector<std::string> lines;
  if (std::optional<std::string> text = ReadWholeFile(path)) lines = SplitLines(*text);
  return lines;
}

}  // namespace

TfrxReportServer::TfrxReportServer(const std::string& config_folder, bool socket_open,
                                   const std::string& config_file_name)
    : socket_open_(socket_open), config_file_name_(config_file_name) {
  GlobalConfig().SetConfigFolder(config_folder.empty() ? ProgramFolder() : config_folder);
  try {
    InitializeServer();
  } catch (...) {
    // The members are about to be freed: no thread may reach them through the globals.
    SetGlobalReportRuns(nullptr);
    SetGlobalReportsList(nullptr);
    SetGlobalPrinter(nullptr);
    SetGlobalStatistic(nullptr);
    SetGlobalCache(nullptr);
    SetGlobalSessionManager(nullptr);
    SetGlobalLog(nullptr);
    // Rethrowing means the destructor never runs for this object, but the members already built
    // are still destroyed, which is why every global pointing into them was cleared above.
    throw;
  }
}

std::string TfrxReportServer::Resolve(const std::string& key) const {
  // The configured value is resolved against the configuration folder rather than against the
  // working directory.
  return ResolvePath(GlobalConfig().GetValue(key), GlobalConfig().ConfigFolder());
}

bool TfrxReportServer::LoadConfigs() {
  TfrxConfig& config = GlobalConfig();
  // When the file cannot be loaded, the users file is not read either, and the caller sees false.
  if (config.LoadFromFile(ResolvePath(config_file_name_, config.ConfigFolder())) != S_OK_CODE) return false;
  LoadUsers();
  return true;
}

void TfrxReportServer::LoadUsers() {
  const std::string file = Resolve("server.security.usersfile");
  const bool failed = GlobalUsers().LoadFromFile(file) != S_OK_CODE;
  // Said once per failure, not at every reload: the users loaded before stay in force, so an
  // edit meant to lock someone out must not fail unnoticed.
  if (failed && !users_file_failed_) LogError("Users file " + file + " cannot be read; the previous users are kept");
  // The flag remembers the previous outcome. For example, the outcomes fail, fail, succeed, fail
  // log only the first and the fourth.
  users_file_failed_ = failed;
}

// Every connection takes a descriptor: the limit decides how many clients can be served at once.
void TfrxReportServer::LogOpenFileLimit(const OpenFileLimit& limit) {
  std::string line = "Open files limit:\t" + LimitText(limit.after);
  // The text is built from three parts. For example, with before 1024 and after 4096 it reads
  // "Open files limit: 4096 (raised from 1024)", and an error adds the hard limit and the reason.
  if (limit.after != limit.before) line += " (raised from " + LimitText(limit.before) + ")";
  if (!limit.error.empty())
    line += " (cannot be raised to the hard limit " + LimitText(limit.hard) + ": " + limit.error + ")";
  log_->Write(kServerLog, line);
}

void TfrxReportServer::InitializeServer() {
  // A name passed as empty falls back to the default, so Resolve and the later existence check
  // always have a file name to use.
  if (config_file_name_.empty()) config_file_name_ = "config.xml";
  config_loaded_ = LoadConfigs();
  // With the load failed, no service is created. config_loaded_ stays false, and the public
  // methods and the destructor then do nothing.
  if (!config_loaded_) return;
  TfrxConfig& config = GlobalConfig();

  log_ = std::make_unique<TfrxServerLog>();
  SetGlobalLog(log_.get());

  const std::string templates = Resolve("server.http.templatespath");
  const std::string root = Resolve("server.http.rootpath");
  CopyFolderFiles(templates, root, "*.js *.css", false);
  // The image folder must exist before the copy into it.
  if (!DirectoryExists(root + "FrImages")) ForceDirectories(root + "FrImages");
  CopyFolderFiles(templates + "FrImages", root + "FrImages", "*.*", true);

  log_->SetMaxLogSize(config.GetNumber("server.logs.rotatesize"));
  log_->SetMaxLogFiles(config.GetNumber("server.logs.rotatefiles"));
  const std::string logs_path = Resolve("server.logs.path");
  log_->SetLogDir(logs_path);
  // Only the folder part of the logs path is created here.
  ForceDirectories(LocalFolderPart(logs_path));
  // Each of the six per-kind log settings is passed to the log in this order.
  for (const char* key : {"server.logs.errorlog", "server.logs.accesslog", "server.logs.refererlog",
                          "server.logs.agentlog", "server.logs.serverlog", "server.logs.schedulerlog"})
    log_->AddLevel(config.GetValue(key));

  // A missing allow or deny file leaves that list empty.
  allow_ = LoadAddressList(Resolve("server.security.allowfile"));
  deny_ = LoadAddressList(Resolve("server.security.denyfile"));

  log_->Write(kServerLog, NowText() + "\tStarted");
  log_->Write(kServerLog, "Logs path:\t" + logs_path);
  log_->Write(kServerLog, "Reports path:\t" + Resolve("server.reports.path"));
  log_->Write(kServerLog, "Reports cache path:\t" + Resolve("server.cache.path"));
  log_->Write(kServerLog, "Root path:\t" + root);
  // The configuration file is looked for where it was loaded from: the configuration folder.
  if (FileExists(ResolvePath(config_file_name_, config.ConfigFolder())))
    log_->Write(kServerLog, "Config file:\t" + config_file_name_);
  else
    log_->Write(kServerLog, "ERROR! Config file " + config_file_name_ + " not found!");

  LogOpenFileLimit(RaiseOpenFileLimit());

  // The default connection is registered before the services exist, so a later
  // SetDatabaseConnection replaces it.
  RegisterServerConnection("");
  report_runs_ = std::make_unique<TfrxReportRuns>();
  SetGlobalReportRuns(report_runs_.get());
  session_manager_ = std::make_unique<TfrxSessionManager>();
  SetGlobalSessionManager(session_manager_.get());
  web_server_ = std::make_unique<TfrxHTTPServer>();
  cache_ = std::make_unique<TfrxServerCache>();
  SetGlobalCache(cache_.get());
  statistic_ = std::make_unique<TfrxServerStatistic>(*log_);
  // The statistic gets the cached item count by calling into the cache through this pointer.
  statistic_->SetCacheCounter([cache = cache_.get()] { return cache->Count(); });
  SetGlobalStatistic(statistic_.get());
  variables_ = std::make_unique<TfrxServerVariables>();
  printer_ = std::make_unique<TfrxServerPrinter>();
  SetGlobalPrinter(printer_.get());

  variables_->AddVariable("SERVER_NAME", config.GetValue("server.name"));
  variables_->AddVariable("SERVER_COPYRIGHT", kCopyright);
  variables_->AddVariable("SERVER_SOFTWARE", kServerSoftware);
  variables_->AddVariable("SERVER_LAST_UPDATE", "");
  // The statistic variables are filled once now, so pages have values before the first hook call
  // refreshes them.
  RefreshStatisticVariables();
  TfrxServerHooks hooks;
  hooks.allow_ip = allow_;
  hooks.deny_ip = deny_;
  hooks.variables = variables_.get();
  // Through these hooks the listener reads and publishes figures on this object, without keeping a
  // pointer to the statistic.
  hooks.statistic_figures = [this] { return StatisticFigures(); };
  hooks.publish_statistic_figures = [this](const TfrxStatisticFigures& f) { PublishStatisticFigures(f); };
  web_server_->SetHooks(std::move(hooks));

  // The listener starts closed, and the port opens only in Open.
  SetActive(false);
  cache_->Clear();
  reports_list_ = std::make_unique<TfrxServerReportsList>();
  SetGlobalReportsList(reports_list_.get());
  log_->SetActive(config.GetBool("server.logs.active"));

  TfrxServerGuard::Actions actions;
  // The guard runs these actions on its own thread, so a reload goes through the same LoadConfigs
  // and user-file handling as start-up.
  actions.reload_configs = [this] { LoadConfigs(); };
  actions.rebuild_reports_list = [list = reports_list_.get()] { list->BuildListOfReports(); };
  guard_ = std::make_unique<TfrxServerGuard>(std::move(actions));
}

TfrxReportServer::~TfrxReportServer() {
  if (!config_loaded_) return;
  // The listener goes first, so no new request can reach the services torn down below.
  web_server_.reset();
  // Report runs use the cache, the log and the session folders: they end first.
  report_runs_->StopAll();
  // The print queue's thread reads the cache while it prints: it stops before the cache goes.
  if (printer_) printer_->Terminate();
  if (cache_) cache_->Terminate();
  YieldBriefly();
  // The global is cleared before the object is freed, so no thread can reach freed memory through
  // it.
  SetGlobalCache(nullptr);
  cache_.reset();
  if (printer_) printer_->Terminate();
  SetGlobalPrinter(nullptr);
  printer_.reset();
  guard_.reset();
  allow_.clear();
  deny_.clear();

  // The totals are read here, while statistic_ still exists, because it is reset further down.
  std::string stop = NowText() + "\tStopped\t\r\n";
  for (const std::string& line : GetTotals()) stop += line + "\r\n";
  log_->Write(kServerLog, stop);
  // The log is flushed before it is freed, so the stop entry reaches the file.
  log_->Flush();
  active_ = false;

  SetGlobalStatistic(nullptr);
  statistic_.reset();
  SetGlobalSessionManager(nullptr);
  session_manager_.reset();
  variables_.reset();
  SetGlobalLog(nullptr);
  log_.reset();
  SetGlobalReportsList(nullptr);
  reports_list_.reset();
  SetGlobalReportRuns(nullptr);
  report_runs_.reset();
}

void TfrxReportServer::SetDatabaseConnection(const std::string& connection_spec) {
  RegisterServerConnection(connection_spec);
}

void TfrxReportServer::Open() {
  // When server.security.reportslist is false, Open returns here: the list is not built and the
  // port stays closed.
  if (!config_loaded_ || !GlobalConfig().GetBool("server.security.reportslist")) return;
  reports_list_->SetReportsPath(Resolve("server.reports.path"));
  reports_list_->BuildListOfReports();
  SetActive(true);
}

void TfrxReportServer::Close() {
  if (!config_loaded_) return;
  SetActive(false);
  // The cache is emptied only after the port is shut.
  cache_->Clear();
}

void TfrxReportServer::SetActive(bool value) {
  if (!config_loaded_) return;
  // The error is cleared on each call, so it always describes the latest attempt.
  last_port_error_.clear();
  // Without a socket, the listener is never switched. active_ then follows only the state the
  // listener already has.
  if (socket_open_) {
    try {
      web_server_->SetActive(value);
    } catch (const std::exception& e) {
      last_port_error_ = e.what();
      log_->Write(kServerLog, NowText() + (value ? "\tPort open failed. " : "\tPort close failed. ") + e.what() + "\r\n");
    }
  }
  // active_ changes only when the listener reached the requested state. For example, a failed open
  // leaves Active() false, so active_ keeps its old value.
  if (web_server_->Active() == value) active_ = value;
}

bool TfrxReportServer::Get(TfrxServerData& data) {
  if (!config_loaded_) return false;
  // The request is served on this thread by the listener's in-process path.
  return web_server_->ServeInProcess(data);
}

// These lines are appended to the stop entry the destructor writes.
std::vector<std::string> TfrxReportServer::GetTotals() const {
  const TfrxServerStatistic& s = *statistic_;
  return {
      "Uptime: " + s.FormatUpTime(),
      "Total sessions: " + std::to_string(s.TotalSessionsCount()),
      "Total reports: " + std::to_string(s.TotalReportsCount()),
      "Total cache hits: " + std::to_string(s.TotalCacheHits()),
      "Total errors: " + std::to_string(s.TotalErrors()),
      "Max sessions: " + std::to_string(s.MaxSessionsCount()),
      "Max reports: " + std::to_string(s.MaxReportsCount()),
  };
}

// The figures are taken from the statistic and then written into the page variables.
void TfrxReportServer::RefreshStatisticVariables() { PublishStatisticFigures(StatisticFigures()); }

// One snapshot of the counters, which the listener can take from a hook and publish later with
// PublishStatisticFigures.
TfrxStatisticFigures TfrxReportServer::StatisticFigures() const {
  const TfrxServerStatistic& s = *statistic_;
  TfrxStatisticFigures f;
  f.up_time = s.UpTime();
  f.total_sessions = s.TotalSessionsCount();
  f.total_reports = s.TotalReportsCount();
  f.total_errors = s.TotalErrors();
  f.total_cache_hits = s.TotalCacheHits();
  f.max_sessions = s.MaxSessionsCount();
  f.max_reports = s.MaxReportsCount();
  f.current_sessions = s.CurrentSessionsCount();
  f.current_reports = s.CurrentReportsCount();
  return f;
}

void TfrxReportServer::PublishStatisticFigures(const TfrxStatisticFigures& f) {
  TfrxServerVariables& v = *variables_;
  v.AddVariable("SERVER_UPTIME", TfrxServerStatistic::FormatUpTime(f.up_time));
  v.AddVariable("SERVER_TOTAL_SESSIONS", std::to_string(f.total_sessions));
  v.AddVariable("SERVER_TOTAL_REPORTS", std::to_string(f.total_reports));
  v.AddVariable("SERVER_TOTAL_ERRORS", std::to_string(f.total_errors));
  v.AddVariable("SERVER_TOTAL_CACHE", std::to_string(f.total_cache_hits));
  v.AddVariable("SERVER_MAX_SESSIONS", std::to_string(f.max_sessions));
  v.AddVariable("SERVER_MAX_REPORTS", std::to_string(f.max_reports));
  v.AddVariable("SERVER_CURRENT_SESSIONS", std::to_string(f.current_sessions));
  v.AddVariable("SERVER_CURRENT_REPORTS", std::to_string(f.current_reports));
}

}  // namespace rs
