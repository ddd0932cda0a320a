// One call from a template file to an FP3 file, for the command line and for scripts:
// load, set variables, prepare against a named connection, save the prepared pages.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/export/export_result.h"
#include "platform/database_registry.h"

namespace rs::engine {

struct RenderRequest {
  std::string template_path;
  std::string output_path;      // the FP3 file to write
  std::string connection_name;  // empty: the template's own ReportOptions.ConnectionName
  // When set, every connection name the template uses (the report's and its queries') opens this
  // database, and connection_name is ignored; the process-wide registry is not touched.
  std::optional<db::ConnectionSettings> database;
  // Plain text values (not expressions); each becomes a text literal in the script's style.
  std::vector<std::pair<std::string, std::string>> variables;
  // When set, the file cache is on with this many megabytes in memory (EngineOptions.UseFileCache
  // and MaxMemSize); otherwise the template's options hold.
  std::optional<int> file_cache_mb;
};

// Never raises: every failure is in the result's errors (what failed and where). The result names
// the FP3 file and the number of pages prepared. Runs in silent mode.
ExportResult RenderToFp3(const RenderRequest& request);

// A text value as a literal of the script language: 'it''s' for PascalScript, "it""s" otherwise.
std::string QuoteForScript(const std::string& text, const std::string& script_language);

}  // namespace rs::engine
