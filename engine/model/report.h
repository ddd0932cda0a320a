// TfrxReport: a report template with its variables and options, the pages it prepares into,
// and the error list of the last load or preparation.
//
// One report object belongs to one thread at a time; only Terminate() may be called from another
// thread (it asks a running PrepareReport to stop). Distinct report objects are independent and
// may prepare concurrently.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/expr/format_settings.h"
#include "engine/model/component.h"
#include "engine/model/variables.h"

namespace rs::db {
class ConnectionRegistry;
}

namespace rs::engine {

class TfrxDialogPage;
class TfrxPreparedPages;
class TextMeasurer;

struct TfrxReportOptions {
  std::string Name;
  std::string Description;  // "ReportOptions.Description.Text" in templates
  std::string Password;     // empty: no password needed
  std::string ConnectionName;
  std::string Author;
};

struct TfrxPreviewOptions {
  bool OutlineVisible = false;
};

struct TfrxEngineOptions {
  bool SilentMode = false;  // errors go to the error list instead of raising ReportError
  bool EnableThreadSafe = false;
  bool UseFileCache = false;
  int MaxMemSize = 10;      // MB of prepared pages kept in memory
  std::string TempDir;
  bool DoublePass = false;  // force two passes even when TotalPages# is not used
};

class TfrxReport final : public TfrxComponent {
 public:
  RS_COMPONENT_CLASS(TfrxReport)
  TfrxReport();
  TfrxReport(const TfrxReport& other);  // copies the template; not the prepared pages nor errors
  ~TfrxReport() override;
  void DescribeProperties(PropertyVisitor& v) override;

  TfrxVariables Variables;
  std::string ScriptLanguage = "PascalScript";
  TfrxReportOptions ReportOptions;
  TfrxPreviewOptions PreviewOptions;
  TfrxEngineOptions EngineOptions;
  std::string FileName;  // of the last LoadFromFile
  std::vector<std::string> Errors;

  // Template input and output. Loading replaces the whole template; a malformed template raises
  // ReportError("<file>:<line>: <reason>") and leaves the report empty.
  void LoadFromFile(const std::string& path);
  void LoadFromString(const std::string& xml, const std::string& source_name = "template");
  void SaveToFile(const std::string& path) const;  // raises ReportError when it cannot write
  std::string SaveToString() const;
  void Clear();  // empty template, default options

  // Runs the datasets and fills PreparedPages(). False when preparation failed or was
  // terminated; the reasons are in Errors (SilentMode) or raised as ReportError (otherwise).
  bool PrepareReport(bool clear_last_report = true);
  // Ends the running preparation, or the next one when none runs yet; final for this object.
  void Terminate() { terminated_ = true; }
  bool Terminated() const { return terminated_; }
  // True when the last preparation stopped because a dialog page was answered with cancel: no
  // pages and no errors, nothing to show but that the user changed their mind.
  bool DialogCancelled() const { return dialog_cancelled_; }
  void SetDialogCancelled() { dialog_cancelled_ = true; }

  TfrxPreparedPages& PreparedPages() { return *prepared_pages_; }
  const TfrxPreparedPages& PreparedPages() const { return *prepared_pages_; }

  // Called for each visible dialog page with controls while preparing; the handler fills the
  // controls with the user's answers. Without a handler the controls keep their template values.
  using DialogHandler = std::function<void(TfrxDialogPage&)>;
  void SetDialogHandler(DialogHandler handler) { dialog_handler_ = std::move(handler); }
  const DialogHandler& GetDialogHandler() const { return dialog_handler_; }

  // Where named connections come from; the process-wide registry unless set. Not owned.
  void SetConnections(const db::ConnectionRegistry* registry) { connections_ = registry; }
  const db::ConnectionRegistry& Connections() const;

  // Text measurement for stretching memos: the installed fonts (DefaultTextMeasurer) unless set;
  // nullptr brings the default back.
  void SetTextMeasurer(std::shared_ptr<const TextMeasurer> measurer);
  const TextMeasurer& Measurer() const { return *measurer_; }

  // Locale values for this report's preparation (formats, separators, dates); nullopt: the
  // process-wide defaults. They apply to the preparing thread while PrepareReport runs.
  void SetFormatSettings(std::optional<FormatSettings> settings) { format_settings_ = std::move(settings); }
  const std::optional<FormatSettings>& GetFormatSettings() const { return format_settings_; }

  std::string ErrorsText() const;  // one error per line
  // Records an error: raises ReportError unless SilentMode.
  void AddError(const std::string& message);

 private:
  std::unique_ptr<TfrxPreparedPages> prepared_pages_;
  DialogHandler dialog_handler_;
  const db::ConnectionRegistry* connections_ = nullptr;
  std::shared_ptr<const TextMeasurer> measurer_;
  std::atomic<bool> terminated_{false};
  bool dialog_cancelled_ = false;
  std::optional<FormatSettings> format_settings_;
};

}  // namespace rs::engine
