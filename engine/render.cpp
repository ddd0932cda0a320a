#include "engine/render.h"

#include "engine/expr/parser.h"
#include "engine/model/report.h"
#include "engine/prepared/prepared_pages.h"
#include "engine/report_error.h"

namespace rs::engine {

std::string QuoteForScript(const std::string& text, const std::string& script_language) {
  const char quote = IsPascalScript(script_language) ? '\'' : '"';
  std::string out(1, quote);
  for (char c : text) {
    out += c;
    if (c == quote) out += c;
  }
  return out + quote;
}

RenderResult RenderToFp3(const RenderRequest& request) {
  RenderResult result;
  try {
    TfrxReport report;
    report.LoadFromFile(request.template_path);
    report.EngineOptions.SilentMode = true;
    for (const auto& [name, value] : request.variables)
      report.Variables.SetVariable(name, QuoteForScript(value, report.ScriptLanguage));
    if (!request.connection_name.empty()) report.ReportOptions.ConnectionName = request.connection_name;
    if (!report.PrepareReport()) {
      result.error = report.Errors.empty() ? "the report was not prepared" : report.ErrorsText();
      return result;
    }
    report.PreparedPages().SaveToFile(request.output_path);
    result.page_count = report.PreparedPages().Count();
    result.ok = true;
  } catch (const std::exception& e) {
    result.error = e.what();
  }
  return result;
}

}  // namespace rs::engine
