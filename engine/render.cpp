/*
 * Renders a report template to an FP3 file in one call. RenderToFp3 loads the template and turns
 * on silent mode, plus an optional file cache. It binds each variable as a quoted script literal
 * and points the report's connection names at one given database or at a named connection. It then
 * prepares the report and saves the prepared pages. The connection registry is local to the call
 * and declared before the report, so it is destroyed after the report. Failures come back as text
 * in the result's errors.
 */
#include "engine/render.h"

#include "engine/expr/parser.h"
#include "engine/model/query.h"
#include "engine/model/report.h"
#include "engine/prepared/prepared_pages.h"
#include "engine/report_error.h"

namespace rs::engine {

// Doubles each quote character inside the text and wraps the whole in that quote: for a non-Pascal
// script, a"b gives "a""b", and an empty text gives just the two quotes.
std::string QuoteForScript(const std::string& text, const std::string& script_language) {
  const char quote = IsPascalScript(script_language) ? '\'' : '"';
  std::string out(1, quote);
  for (char c : text) {
    out += c;
    if (c == quote) out += c;
  }
  return out + quote;
}

namespace {

// The name used when the template names no connection of its own.
constexpr char kDefaultConnectionName[] = "default";

// Registers the one database under every name the report's queries will ask for.
void RouteConnections(TfrxReport& report, const db::ConnectionSettings& database, db::ConnectionRegistry& registry) {
  // An empty name would leave nothing to register, so the default name is written into the report
  // before the database is registered under it.
  if (report.ReportOptions.ConnectionName.empty()) report.ReportOptions.ConnectionName = kDefaultConnectionName;
  registry.Register(report.ReportOptions.ConnectionName, database);
  // Only queries that name a connection of their own add an entry, each with the same database
  // settings.
  ForEachDescendant(report, [&](const TfrxComponent& c) {
    auto* query = dynamic_cast<const TfrxQuery*>(&c);
    if (query && !query->ConnectionName.empty()) registry.Register(query->ConnectionName, database);
  });
  report.SetConnections(&registry);
}

}  // namespace

ExportResult RenderToFp3(const RenderRequest& request) {
  ExportResult result;
  try {
    db::ConnectionRegistry registry;  // the report keeps a pointer to it: declared first
    TfrxReport report;
    report.LoadFromFile(request.template_path);
    report.EngineOptions.SilentMode = true;
    if (request.file_cache_mb) {
      report.EngineOptions.UseFileCache = true;
      report.EngineOptions.MaxMemSize = *request.file_cache_mb;
    }
    // ScriptLanguage is read here, after LoadFromFile, so the quoting follows the loaded template.
    for (const auto& [name, value] : request.variables)
      report.Variables.SetVariable(name, QuoteForScript(value, report.ScriptLanguage));
    // A given database takes precedence: connection_name is then not applied at all.
    if (request.database)
      RouteConnections(report, *request.database, registry);
    else if (!request.connection_name.empty())
      report.ReportOptions.ConnectionName = request.connection_name;
    // A failed prepare with no recorded errors still yields one error message, so a caller
    // checking errors alone sees the failure; nothing is saved in that case.
    if (!report.PrepareReport()) {
      result.errors.push_back(report.Errors.empty() ? "the report was not prepared" : report.ErrorsText());
      return result;
    }
    report.PreparedPages().SaveToFile(request.output_path);
    result.files.push_back(request.output_path);
    result.document = request.output_path;
    result.page_count = report.PreparedPages().Count();
  } catch (const std::exception& e) {
    result.errors.push_back(e.what());
  }
  return result;
}

}  // namespace rs::engine
