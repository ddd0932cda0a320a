// The report server component: loads the configuration, creates the process-wide services and
// the listener, opens and closes the port, reloads settings from its guard thread, and tears
// everything down in a fixed order, writing the totals into the server log.
//
// Threads: Open/Close/SetActive and destruction run on the owner's thread; the guard thread
// reloads configuration and users and rebuilds the reports list; connection threads read the
// variables and the address lists (written during initialisation only).
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace rs {

class TfrxHTTPServer;
class TfrxServerVariables;
class TfrxServerGuard;
class TfrxServerLog;
class TfrxServerStatistic;
class TfrxServerCache;
class TfrxServerPrinter;
class TfrxServerReportsList;
class TfrxSessionManager;
class TfrxServerData;
class TfrxReportRuns;
struct OpenFileLimit;
struct TfrxStatisticFigures;

class TfrxReportServer {
 public:
  // Sets GlobalConfig's folder to config_folder (the program's folder when empty) and
  // initialises at once. Throws ConversionError when a setting read at start-up is not a number.
  explicit TfrxReportServer(const std::string& config_folder = "", bool socket_open = true,
                            const std::string& config_file_name = "config.xml");
  ~TfrxReportServer();
  TfrxReportServer(const TfrxReportServer&) = delete;
  TfrxReportServer& operator=(const TfrxReportServer&) = delete;

  void Open();
  void Close();
  void SetActive(bool value);
  bool Active() const { return active_; }
  bool ConfigLoaded() const { return config_loaded_; }
  // Why the port could not be opened or closed at the last SetActive; empty when it could.
  const std::string& LastPortError() const { return last_port_error_; }

  // The database the reports read: "sqlite3:PATH" or "postgresql:CONNINFO", registered under
  // the name server.database.connection holds (replacing the one registered before). Empty: the
  // site's demo SQLite database, which initialisation registers. Call before Open. Throws
  // std::invalid_argument for a malformed connection text.
  void SetDatabaseConnection(const std::string& connection_spec);

  bool LoadConfigs();
  void LoadUsers();
  // Runs one request in-process, without a network client (the address lists do not apply).
  // False when the session limit refused it; data is unchanged then.
  bool Get(TfrxServerData& data);
  std::vector<std::string> GetTotals() const;
  void RefreshStatisticVariables();
  TfrxStatisticFigures StatisticFigures() const;
  void PublishStatisticFigures(const TfrxStatisticFigures& figures);

  TfrxServerVariables& Variables() { return *variables_; }
  TfrxHTTPServer* WebServer() { return web_server_.get(); }
  const std::vector<std::string>& AllowIP() const { return allow_; }
  const std::vector<std::string>& DenyIP() const { return deny_; }
  const std::string& ConfigFileName() const { return config_file_name_; }
  bool SocketOpen() const { return socket_open_; }

 private:
  void InitializeServer();
  void LogOpenFileLimit(const OpenFileLimit& limit);
  std::string Resolve(const std::string& key) const;

  bool active_ = false;
  bool config_loaded_ = false;
  bool users_file_failed_ = false;  // the last load of the users file failed
  bool socket_open_ = true;
  std::string config_file_name_;
  std::string last_port_error_;
  std::vector<std::string> allow_, deny_;

  std::unique_ptr<TfrxServerLog> log_;
  std::unique_ptr<TfrxSessionManager> session_manager_;
  std::unique_ptr<TfrxHTTPServer> web_server_;
  std::unique_ptr<TfrxServerCache> cache_;
  std::unique_ptr<TfrxServerStatistic> statistic_;
  std::unique_ptr<TfrxServerVariables> variables_;
  std::unique_ptr<TfrxServerPrinter> printer_;
  std::unique_ptr<TfrxServerReportsList> reports_list_;
  std::unique_ptr<TfrxServerGuard> guard_;
  std::unique_ptr<TfrxReportRuns> report_runs_;
};

// The version the server reports in SERVER_SOFTWARE and --version.
extern const char kServerSoftware[];

}  // namespace rs
