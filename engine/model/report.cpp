/*
 * Implements the report's life cycle: loading and saving templates through the template reader and
 * writer, clearing to defaults, preparing pages through the band engine, and collecting errors. A
 * load clears before it starts and clears again when it fails. PrepareReport resets the state of
 * the run, applies the report's locale while it runs and hands over to RunBandEngine. AddError
 * records each error and, outside SilentMode, also raises it.
 */
#include "engine/model/report.h"

#include "engine/layout/font_measurer.h"
#include "engine/prepare/band_engine.h"
#include "engine/prepared/prepared_pages.h"
#include "engine/report_error.h"
#include "engine/template/template_io.h"
#include "platform/database_registry.h"
#include "platform/file_system.h"

namespace rs::engine {

TfrxReport::TfrxReport()
    : prepared_pages_(std::make_unique<TfrxPreparedPages>()), measurer_(DefaultTextMeasurer()) {}

// The copy gets a fresh, empty prepared-pages store, and Errors, terminated_ and dialog_cancelled_
// start at their defaults. The connection registry pointer and the shared_ptr measurer are shared
// with the original.
TfrxReport::TfrxReport(const TfrxReport& other)
    : TfrxComponent(other),
      Variables(other.Variables),
      ScriptLanguage(other.ScriptLanguage),
      ReportOptions(other.ReportOptions),
      PreviewOptions(other.PreviewOptions),
      EngineOptions(other.EngineOptions),
      FileName(other.FileName),
      prepared_pages_(std::make_unique<TfrxPreparedPages>()),
      dialog_handler_(other.dialog_handler_),
      connections_(other.connections_),
      measurer_(other.measurer_),
      format_settings_(other.format_settings_) {}

TfrxReport::~TfrxReport() = default;

void TfrxReport::DescribeProperties(PropertyVisitor& v) {
  TfrxComponent::DescribeProperties(v);
  v.Text("ScriptLanguage", ScriptLanguage);
  v.Text("ReportOptions.Name", ReportOptions.Name);
  v.Text("ReportOptions.Description.Text", ReportOptions.Description);
  v.Text("ReportOptions.Password", ReportOptions.Password);
  v.Text("ReportOptions.ConnectionName", ReportOptions.ConnectionName);
  v.Text("ReportOptions.Author", ReportOptions.Author);
  v.Flag("PreviewOptions.OutlineVisible", PreviewOptions.OutlineVisible);
  v.Flag("EngineOptions.SilentMode", EngineOptions.SilentMode);
  v.Flag("EngineOptions.EnableThreadSafe", EngineOptions.EnableThreadSafe);
  v.Flag("EngineOptions.UseFileCache", EngineOptions.UseFileCache);
  v.Integer("EngineOptions.MaxMemSize", EngineOptions.MaxMemSize);
  v.Text("EngineOptions.TempDir", EngineOptions.TempDir);
  v.Flag("EngineOptions.DoublePass", EngineOptions.DoublePass);
}

void TfrxReport::Clear() {
  ClearChildren();
  Variables.Clear();
  UnknownAttributes.clear();
  Name.clear();
  // Same default as the member initialiser, so a cleared report matches a newly constructed one.
  ScriptLanguage = "PascalScript";
  ReportOptions = {};
  PreviewOptions = {};
  // Engine options belong to the host (silent mode, memory, temp folder): a load keeps them
  // unless the template sets them.
  Errors.clear();
  prepared_pages_->Clear();
}

void TfrxReport::LoadFromFile(const std::string& path) {
  auto bytes = ReadWholeFile(path);
  if (!bytes) {
    Clear();
    throw ReportError("cannot read " + path);
  }
  LoadFromString(*bytes, path);
  // Set only after a successful load; a failed read or parse leaves the previous FileName in
  // place.
  FileName = path;
}

void TfrxReport::LoadFromString(const std::string& xml, const std::string& source_name) {
  Clear();
  try {
    ReadTemplate(*this, xml, source_name);
  } catch (...) {
    // The reader may have filled part of the template before failing; clearing again drops that
    // partial state before the exception reaches the caller.
    Clear();
    throw;
  }
}

void TfrxReport::SaveToFile(const std::string& path) const {
  if (!WriteWholeFile(path, SaveToString())) throw ReportError("cannot write " + path);
}

std::string TfrxReport::SaveToString() const { return WriteTemplate(*this); }

bool TfrxReport::PrepareReport(bool clear_last_report) {
  // terminated_ is not cleared here: a Terminate() from another thread that came just before
  // the preparation started must still end it.
  dialog_cancelled_ = false;
  Errors.clear();
  if (clear_last_report) prepared_pages_->Clear();
  // The guard lives until RunBandEngine returns or throws; without settings it gets nullptr,
  // leaving the process-wide defaults.
  ScopedFormatSettings locale(format_settings_ ? &*format_settings_ : nullptr);
  return RunBandEngine(*this);
}

const db::ConnectionRegistry& TfrxReport::Connections() const {
  return connections_ ? *connections_ : db::ConnectionRegistry::Global();
}

void TfrxReport::SetTextMeasurer(std::shared_ptr<const TextMeasurer> measurer) {
  measurer_ = measurer ? std::move(measurer) : DefaultTextMeasurer();
}

std::string TfrxReport::ErrorsText() const {
  std::string text;
  // Joins the errors with newlines and no trailing one: {"a", "b"} gives "a\nb", and an empty list
  // gives "".
  for (const std::string& e : Errors) text += (text.empty() ? "" : "\n") + e;
  return text;
}

void TfrxReport::AddError(const std::string& message) {
  // Recorded before the throw, so Errors holds the message even when the caller catches the
  // ReportError.
  Errors.push_back(message);
  if (!EngineOptions.SilentMode) throw ReportError(message);
}

}  // namespace rs::engine
