// The server's side of the format table (exports/formats/output_format.h): which format's writer
// runs for a request (a format that is switched off, or whose writer is not built, falls back to
// the HTML pages), its settings from server.exports.<section>.*, the name of the result file and
// the content type of the answer.
//
// Pure functions over the configuration store; thread-safe.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "exports/formats/output_format.h"

namespace rs {

class TfrxConfig;

// server.exports.<section>.* as a format's settings reader sees it: flags follow the store's
// yes/no rule, numbers are strict (ConversionError naming the whole key).
class ConfigFormatSettings final : public engine::FormatSettingsSource {
 public:
  ConfigFormatSettings(const TfrxConfig& config, std::string_view section);

  std::string Text(std::string_view setting) const override;
  bool Flag(std::string_view setting) const override;
  int Number(std::string_view setting, int when_empty) const override;
  int LocaleCodePage(std::string_view setting) const override;  // server.locale.<setting>

 private:
  std::string Key(std::string_view setting) const;

  const TfrxConfig& config_;
  std::string prefix_;  // "server.exports.<section>."
};

// Whether a format may run: server.exports.<section>.active is "yes" (a format without such a
// setting, XLS, is always on).
bool FormatSwitchedOn(const TfrxConfig& config, const engine::OutputFormat& format);

// The format whose writer runs for a request: the requested one when it is switched on and has a
// writer; otherwise, with HTML switched on, HTML for an HTML request and HTML5 for every other
// one; null when nothing can export (HTML off as well). The HTML fallback is returned whether or
// not its writer exists, so the caller can tell "not available" apart.
const engine::OutputFormat* ChooseExportFormat(TfrxServerFormat requested, const TfrxConfig& config,
                                               const engine::OutputFormats& formats = engine::OutputFormats::BuiltIn());

// The extension of a format's result file, without dot: the row's, or the setting that names it
// (server.exports.xml.extension).
std::string FormatExtension(const TfrxConfig& config, const engine::OutputFormat& format);

// The content type sent with the result: the row's fixed one (XLS, FP3), otherwise the section's
// mimetype setting (possibly empty: the answer then derives it from the extension).
std::string FormatMime(const TfrxConfig& config, const engine::OutputFormat& format);

// Local date and time as YYYYMMDDHHMM.
std::string ResultStamp(std::chrono::system_clock::time_point when);

// The report's file name without folder ("\" or "/"), every ".fr3" removed, then every "." and
// blank replaced by "_": "Sales\Monthly report.2021.fr3" gives "Monthly_report_2021".
std::string ResultBase(std::string_view report_name);

// "\" + base + "_" + stamp + "." + extension: the result document, relative to the session folder.
std::string ResultPageName(const std::string& base, const std::string& stamp, const std::string& extension);

}  // namespace rs
