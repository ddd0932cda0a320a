/*
 * Reads a format's server.exports.<section>.* settings for its writer, chooses which format's
 * writer runs for a request, and builds the result file's name. ConfigFormatSettings holds only
 * the store reference and a key prefix, so every read goes to the store. ExportReport calls
 * ChooseExportFormat first, then joins ResultBase, ResultStamp and FormatExtension through
 * ResultPageName.
 */
#include "server/reports/output_format.h"

#include <ctime>
#include <limits>

#include "platform/file_names.h"
#include "server/core/config.h"

namespace rs {

// The prefix is built once: section "xml" gives "server.exports.xml.", and Key appends each
// setting name to it.
ConfigFormatSettings::ConfigFormatSettings(const TfrxConfig& config, std::string_view section)
    : config_(config), prefix_("server.exports.") {
  prefix_.append(section).append(1, '.');
}

std::string ConfigFormatSettings::Key(std::string_view setting) const {
  std::string key = prefix_;
  key.append(setting);
  return key;
}

std::string ConfigFormatSettings::Text(std::string_view setting) const { return config_.GetValue(Key(setting)); }

bool ConfigFormatSettings::Flag(std::string_view setting) const { return config_.GetBool(Key(setting)); }

// This key is not under the section prefix. An absent or empty value gives 0, and a value outside
// 1..65535 raises ConversionError with the key and its text.
int ConfigFormatSettings::LocaleCodePage(std::string_view setting) const {
  const std::string key = "server.locale." + std::string(setting);
  const std::string text = config_.GetValue(key);
  if (text.empty()) return 0;
  const int64_t number = config_.GetNumber(key);
  if (number <= 0 || number > 65535) throw ConversionError(key, text);
  return static_cast<int>(number);
}

int ConfigFormatSettings::Number(std::string_view setting, int when_empty) const {
  const std::string key = Key(setting);
  // An empty or absent value returns the caller's default without parsing.
  if (config_.GetValue(key).empty()) return when_empty;
  const int64_t value = config_.GetNumber(key);
  // A number the setting cannot hold is as wrong as one that does not parse.
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
    throw ConversionError(key, config_.GetValue(key));
  return static_cast<int>(value);
}

bool FormatSwitchedOn(const TfrxConfig& config, const engine::OutputFormat& format) {
  // An always_on format skips the lookup; every other format needs its section's "active" flag.
  return format.always_on || ConfigFormatSettings(config, format.section).Flag("active");
}

const engine::OutputFormat* ChooseExportFormat(TfrxServerFormat requested, const TfrxConfig& config,
                                               const engine::OutputFormats& formats) {
  // The requested row is used only when it exists, has a built writer and is switched on.
  const engine::OutputFormat* format = formats.ByCode(requested);
  if (format && format->writer && FormatSwitchedOn(config, *format)) return format;
  // With HTML active, an HTM request falls back to HTM and every other code falls back to HTMD.
  // The returned row may have no writer, and ExportReport reports that case.
  if (!config.GetBool("server.exports.html.active")) return nullptr;
  return formats.ByCode(requested == sfHTM ? sfHTM : sfHTMD);
}

std::string FormatExtension(const TfrxConfig& config, const engine::OutputFormat& format) {
  // When the row names a setting, the extension comes from the store even if that value is empty.
  if (format.extension_setting) return ConfigFormatSettings(config, format.section).Text(format.extension_setting);
  return format.extension;
}

std::string FormatMime(const TfrxConfig& config, const engine::OutputFormat& format) {
  if (format.fixed_mime) return format.fixed_mime;
  return ConfigFormatSettings(config, format.section).Text("mimetype");
}

std::string ResultStamp(std::chrono::system_clock::time_point when) {
  const std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  // localtime_r fills the caller's tm, so concurrent calls share no static buffer. The stamp goes
  // to the minute, so two results of one report in the same minute get the same name.
  localtime_r(&t, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d%H%M", &local);
  return text;
}

std::string ResultBase(std::string_view report_name) {
  std::string base = FileNamePart(report_name);
  // Removes every ".fr3", not only a trailing one; each search resumes at the erase point.
  for (size_t at = base.find(".fr3"); at != std::string::npos; at = base.find(".fr3", at)) base.erase(at, 4);
  // This runs after the ".fr3" removal, so the template extension is already gone and cannot
  // become "_fr3".
  for (char& c : base)
    if (c == '.' || c == ' ') c = '_';
  return base;
}

std::string ResultPageName(const std::string& base, const std::string& stamp, const std::string& extension) {
  // The leading backslash stays as written here; ExportReport passes the name through Slashes
  // before joining it to the folder.
  std::string page(1, '\\');  // appended piecewise: GCC 12 warns falsely on literal + string chains
  page.append(base).append(1, '_').append(stamp).append(1, '.').append(extension);
  return page;
}

}  // namespace rs
